#include "tree/tree.h"

#include <atomic>
#include <cstring>

#include "base/failures.h"
#include "support/xglobal.h"
#include "tree/element_text.h"
#include "tree/folder_name_probe.h"
#include "tree/tree_index.h"

namespace salvor {
namespace {
// Never reset, so a second parse in the same process continues the sequence.
std::atomic<int64_t> g_renumberCounter{2};

const WString& NormalText() {
  static const WString text(u"NORMAL");
  return text;
}
const WString& NotAvailableText() {
  static const WString text(u"N/A");
  return text;
}

WString DateText(std::u16string_view raw) {
  const std::u16string_view t = TrimBoth(raw, kWhiteSpace);
  if (t.empty()) return NotAvailableText();
  if (t.size() > 1 && t[1] == u'.') return WString(u"0") + t;  // 1.02.2003 -> 01.02.2003
  return WString(t);
}
}  // namespace

xTree::xTree() : xTree(u'\\', true) {}

xTree::xTree(char16_t separator, bool rootReady)
    : rootReady_(rootReady),
      separator_(std::u16string_view(&separator, 1)),
      index_(std::make_unique<TreeIndex>(this)),
      probe_(&DefaultFolderNameProbe()) {
  OrderList::Init(&begin_, &end_);
}

xTree::xTree(NodeTag) {}

xTree::~xTree() {
  // Iterative: each node is emptied of its children before it is deleted, so no
  // destructor ever descends.
  std::vector<xTree*> pending;
  auto take = [&pending](xTree* n) {
    for (xTree* child : n->children_) pending.push_back(child);
    n->children_.Clear();
  };
  take(this);
  while (!pending.empty()) {
    xTree* n = pending.back();
    pending.pop_back();
    take(n);
    delete n;
  }
}

void xTree::SetFolderNameProbe(FolderNameProbe* probe) { probe_ = probe; }

TreeIndex& xTree::index() const {
  if (!index_) throw CommonException(WString(u"tree operation on a node that is not a root"));
  return *index_;
}

xTree* xTree::CreateOrphanedVolume(UGElement* element) {
  const bool hadVolume = index().HasVolume();
  auto volume = std::unique_ptr<xTree>(new xTree(NodeTag{}));
  volume->id_ = volume->volumeId_ = static_cast<int64_t>(element->volumeId);
  volume->parentId_ = kVolumeParentId;
  volume->isContainer_ = true;
  volume->kind_ = kTreeVolume;
  volume->name_ = WString(u"Orphaned_volume");
  volume->separator_ = separator_;
  xTree* appended = AppendVolume(std::move(volume));
  if (hadVolume) element->parentId = static_cast<uint64_t>(int64_t{-1});
  return appended;
}

void xTree::AddFile(UGElement*) {}
void xTree::AddFolder(UGElement*) {}
void xTree::ExpandPath(UGElement*) {}
void xTree::RemapIds(UGElement*) {}
void xTree::EnsureRoot() {}

void xTree::AddElement(UGElement* element) {
  if (!rootReady_) EnsureRoot();
  try {
    switch (element->type) {
      case UGVolume: AppendVolume(MakeVolume(element, true)); break;
      case UGFolder: AddFolder(element); break;
      case UGFile: AddFile(element); break;
      default: break;
    }
  } catch (...) {
    LogAddFailure(element);
  }
}

void xTree::LogAddFailure(const UGElement* element) {
  try {
    xGlobal::WriteException(WString(u"Exception while adding element to the tree."));
    xGlobal::WriteErrorFormat(u"Element parametres during exception. Element type is -> %u, element name is -> %s",
                              element->type, ElementName(*element));
  } catch (...) {
    // Nothing more can be said; the parse goes on with the next element.
  }
}

std::unique_ptr<xTree> xTree::MakeVolume(const UGElement* element, bool trimColons) const {
  auto volume = std::unique_ptr<xTree>(new xTree(NodeTag{}));
  volume->id_ = volume->volumeId_ = static_cast<int64_t>(element->id);
  volume->parentId_ = kVolumeParentId;
  volume->size_ = element->size;
  volume->isContainer_ = element->size == 0;
  volume->kind_ = kTreeVolume;
  const std::u16string_view name = ElementName(*element);
  volume->name_ = WString(trimColons ? TrimBoth(name, u":") : name);
  volume->separator_ = separator_;
  return volume;
}

xTree* xTree::AppendVolume(std::unique_ptr<xTree> volume) {
  index_->ReserveOneMore();
  xTree* appended = volume.get();
  const uint64_t nameHash = index_->NameHash(this, appended->name_.view());
  LinkChild(this, std::move(volume), false, nameHash);
  appended->parent_ = nullptr;  // volumes have no parent node
  IndexNewest(appended, false);
  return appended;
}

xTree* xTree::LastAppended() const { return children_.lastAppended(); }

void xTree::LinkChild(xTree* parent, std::unique_ptr<xTree> child, bool atFront, uint64_t nameHash) {
  // Files never have children: below one, the order keys would not hold.
  if (parent->kind_ == kTreeFile && parent->parent_ != nullptr) throw CommonException(WString(u"a file cannot hold children"));
  // The steps that may fail come before any change to the list.
  parent->children_.Reserve(atFront);
  // A subtree's end is marked once it has something inside.
  if (parent->end_.prev == nullptr) OrderList::InsertAfter(&parent->begin_, &parent->end_);
  if (child->kind_ == kTreeFile && !atFront) {
    // No label: most nodes are files, and a label costs a visit to the neighbouring
    // node and room in the label space.
    child->filePosition_ = parent->children_.appended();
  } else {
    OrderList::InsertAfter(atFront ? &parent->begin_ : parent->end_.prev, &child->begin_);
  }
  child->parent_ = parent;
  parent->children_.Put(child.release(), nameHash, atFront);
  ++parent->childCount_;
}

xTree::OrderKey xTree::orderKey() const {
  if (begin_.next != nullptr || parent_ == nullptr) return OrderKey{begin_.label, 0};
  return OrderKey{parent_->end_.label, filePosition_ + 1};
}

bool xTree::Contains(const xTree* n) const {
  if (begin_.next == nullptr || end_.prev == nullptr) return false;  // nothing below this node
  if (n->begin_.next == nullptr && n->parent_ != nullptr) {
    if (n->parent_ == this) return true;
    n = n->parent_;  // a file lies where its parent lies
  }
  return begin_.label < n->begin_.label && n->begin_.label < end_.label;
}

void xTree::IndexNewest(xTree* node, bool atFront) {
  try {
    index_->Add(node);
  } catch (...) {
    // Not in the index, so not in the tree either: the link is undone.
    xTree* parent = node->parent_ != nullptr ? node->parent_ : this;
    parent->children_.Unput(atFront);
    --parent->childCount_;
    if (node->begin_.next != nullptr) OrderList::Unlink(&node->begin_);  // no children, so no end token
    delete node;
    throw;
  }
}

xTree* xTree::AttachChild(xTree* parent, UGElement* element) {
  if (parent == nullptr) return nullptr;
  TreeIndex& idx = index();
  const int32_t kind = element->type == UGFolder ? kTreeFolder : kTreeFile;

  // The name: separators cut from both ends, then only what follows the last one.
  std::u16string_view name = TrimBoth(ElementName(*element), separator_.view());
  const size_t cut = name.rfind(separatorChar());
  if (cut != std::u16string_view::npos) name = name.substr(cut + 1);

  if (kind == kTreeFolder && !probe_->IsValidFolderName(name)) return nullptr;

  const uint64_t nameHash = idx.NameHash(parent, name);
  // Only a folder merges, into a folder of its name: a file is always a node of its own,
  // so two files of one name (a live and a deleted one) are both recovered.
  xTree* same = kind == kTreeFolder ? idx.FolderOrVolumeNamed(parent, name, nameHash) : nullptr;
  if (same != nullptr) {
    element->id = static_cast<uint64_t>(same->id_);
    element->parentId = static_cast<uint64_t>(same->parentId_);
    return same;
  }

  auto node = std::unique_ptr<xTree>(new xTree(NodeTag{}));
  node->volumeId_ = static_cast<int64_t>(element->volumeId);
  node->id_ = static_cast<int64_t>(element->id);
  node->parentId_ = parent->id_;
  node->isContainer_ = element->type != UGFile;
  node->size_ = element->size;
  node->engineValueA_ = element->engineValueA;
  node->engineValueB_ = element->engineValueB;
  node->engineValueC_ = element->engineValueC;
  if (element->engineData != nullptr && element->engineDataLength != 0) {
    node->engineData_.reset(new uint8_t[element->engineDataLength]);
    std::memcpy(node->engineData_.get(), element->engineData, element->engineDataLength);
    node->engineDataLength_ = element->engineDataLength;
  }
  const std::u16string_view attributes = ElementAttributes(*element);
  node->attributes_ = attributes.empty() ? NormalText() : WString(TrimBoth(attributes, u" |"));
  node->created_ = DateText(ElementCreated(*element));
  node->modified_ = DateText(ElementModified(*element));
  node->kind_ = kind;
  node->name_ = WString(name);
  node->separator_ = separator_;

  idx.ReserveOneMore();
  xTree* attached = node.get();
  LinkChild(parent, std::move(node), kind == kTreeFolder, nameHash);
  IndexNewest(attached, kind == kTreeFolder);
  if (kind == kTreeFile) ++parent->fileCount_;
  return attached;
}

xTree* xTree::FindFolderById(int64_t id, xTree* subtreeRoot) { return index().FirstContainer(id, subtreeRoot); }

xTree* xTree::FindVolume(UGElement* element) {
  if (xTree* volume = index().VolumeWithId(static_cast<int64_t>(element->volumeId))) return volume;
  return CreateOrphanedVolume(element);
}

void xTree::Renumber() {
  // One block of the process-wide counter for the whole subtree, so its ids stay a
  // run even when another tree is renumbered at the same time.
  size_t count = 0;
  if (index_) {
    count = index_->NodeCount();
  } else {
    std::vector<const xTree*> pending{this};
    while (!pending.empty()) {
      const xTree* n = pending.back();
      pending.pop_back();
      count += n->children_.size();
      for (const xTree* child : n->children_) {
        if (!child->children_.empty()) pending.push_back(child);
      }
    }
  }
  const int64_t first = g_renumberCounter.fetch_add(static_cast<int64_t>(count));
  // May fail; then no id has changed (the counter skipped a block, which harms nothing).
  if (index_) index_->BeginRenumbered(first, count);
  int64_t next = first;
  std::vector<std::pair<xTree*, uint32_t>> stack;
  stack.emplace_back(this, 0);
  while (!stack.empty()) {
    auto& [node, position] = stack.back();
    if (position == node->children_.size()) {
      stack.pop_back();
      continue;
    }
    xTree* child = node->children_[position++];
    if (child->parent_ != nullptr) child->parentId_ = child->parent_->id_;
    child->id_ = next++;
    if (index_) index_->AddRenumbered(child);
    if (!child->children_.empty()) stack.emplace_back(child, 0);
  }
  if (index_) index_->EndRenumbered();
}

xTree* xTree::FindNode(int64_t parentId, int64_t id, int32_t kind) const {
  if (index_) return index_->FindNode(parentId, id, kind);
  // Below a node that is not a root: the same first match, by an iterative walk.
  std::vector<std::pair<const xTree*, uint32_t>> stack;
  stack.emplace_back(this, 0);
  while (!stack.empty()) {
    auto& [node, next] = stack.back();
    if (next == node->children_.size()) {
      stack.pop_back();
      continue;
    }
    xTree* child = node->children_[next++];
    if (child->id_ == id && child->parentId_ == parentId && (kind == 0 || kind == child->kind_)) return child;
    if (!child->children_.empty()) stack.emplace_back(child, 0);
  }
  return nullptr;
}

void xTree::CountDescendants(uint32_t& counter, int32_t kind) const {
  std::vector<const xTree*> pending{this};
  while (!pending.empty()) {
    const xTree* n = pending.back();
    pending.pop_back();
    for (xTree* child : n->children_) {
      if (child->kind_ == kind) ++counter;
      if (!child->children_.empty()) pending.push_back(child);
    }
  }
}

int64_t PeekRenumberCounter() { return g_renumberCounter.load(); }

}  // namespace salvor
