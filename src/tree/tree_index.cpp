#include "tree/tree_index.h"

#include <functional>
#include <random>
#include <vector>

#include "tree/tree.h"

namespace salvor {
namespace {
// Containers always carry labels, so the sets of repeated ids compare labels alone.
uint64_t BeginOf(const xTree* n) { return n->orderBeginLabel(); }
bool Precedes(const xTree* a, const xTree* b) { return a->orderKey() < b->orderKey(); }
bool Inside(const xTree* n, const xTree* subtree) { return subtree->Contains(n); }
// Ids and names come from the source: hashes are keyed per process, so a hostile image
// cannot pick values that all land in one place and make every insertion a walk.
uint64_t ProcessKey() {
  static const uint64_t key = [] {
    std::random_device seed;
    return (uint64_t(seed()) << 32) ^ seed();
  }();
  return key;
}
uint64_t Scramble(uint64_t x) {  // splitmix64's finaliser
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}
uint64_t Mix(uint64_t a, uint64_t b) { return Scramble(Scramble(a ^ ProcessKey()) ^ b); }
}  // namespace

bool TreeIndex::TreeOrderLess::operator()(const xTree* a, const xTree* b) const { return BeginOf(a) < BeginOf(b); }
bool TreeIndex::TreeOrderLess::operator()(const xTree* a, uint64_t label) const { return BeginOf(a) < label; }
bool TreeIndex::TreeOrderLess::operator()(uint64_t label, const xTree* b) const { return label < BeginOf(b); }

const xTree* TreeIndex::ScopeOf(const xTree* parent) const {
  return parent == root_ ? nullptr : parent;  // compared, not read: the parent may be far away in memory
}

uint64_t TreeIndex::NameHash(const xTree* parent, std::u16string_view name) const {
  const xTree* scope = ScopeOf(parent);
  return OpenTable<NameEntry>::Hash(Mix(reinterpret_cast<uintptr_t>(scope), std::hash<std::u16string_view>()(name)));
}
uint64_t TreeIndex::IdHash(int64_t id) { return OpenTable<ContainerEntry>::Hash(Mix(static_cast<uint64_t>(id), 0)); }
uint64_t TreeIndex::KeyHash(int64_t parentId, int64_t id) {
  return OpenTable<NodeEntry>::Hash(Mix(static_cast<uint64_t>(parentId), static_cast<uint64_t>(id)));
}

TreeIndex::TreeIndex(const xTree* root) : root_(root) {}
TreeIndex::~TreeIndex() = default;

void TreeIndex::ReserveOneMore() {
  if (renumbered_) RebuildIds();  // the new node's id may repeat one of the renumbered ones
  childrenByName_.Reserve(childrenByName_.size() + kScanLimit + 1);  // a list moving in
  containersById_.ReserveOneMore();
  volumes_.ReserveOneMore();
}

void TreeIndex::Add(xTree* node) {
  // First the one step that may still fail (a repeated id's set), so that a failure
  // leaves nothing of the node behind.
  if (node->isContainer()) AddContainer(node);
  ++nodeCount_;
  const xTree* owner = node->parent() != nullptr ? node->parent() : root_;
  const xTreeChildren& siblings = owner->children();
  if (siblings.size() == kScanLimit + 1) {
    for (xTree* sibling : siblings) AddName(sibling);  // the list has grown past reading
  } else if (siblings.size() > kScanLimit + 1) {
    AddName(node);
  }
  AddVolume(node);
  if (nodesKept_.load()) {
    std::lock_guard<std::mutex> hold(nodesLock_);
    try {
      nodes_.ReserveOneMore();
      AddNodeEntry(node);
    } catch (...) {
      // Made again from the tree when next asked.
      nodes_.Release();
      nodesKept_.store(false);
    }
  }
}

void TreeIndex::AddName(xTree* node) {
  if (node->kind() == kTreeFile) return;  // never looked up by name
  // Names never change while the tree is built, so a child keeps its place here; a
  // second child of the same name (volumes of the base rule) comes later in the list
  // and is never the first match, so it is not kept.
  const xTree* scope = ScopeOf(node->parent());
  const uint64_t hash = NameHash(node->parent(), node->name().view());
  const bool named = childrenByName_.Find(hash, [&](const NameEntry& e) {
    return ScopeOf(e.node->parent()) == scope && e.node->name().view() == node->name().view();
  }) != nullptr;
  if (!named) childrenByName_.Insert(hash).node = node;
}

void TreeIndex::AddContainer(xTree* node) {
  const int64_t id = node->id();
  const uint64_t hash = IdHash(id);
  ContainerEntry* entry = containersById_.Find(hash, [id](const ContainerEntry& e) { return e.id == id; });
  if (entry == nullptr) {
    ContainerEntry& added = containersById_.Insert(hash);
    added.id = id;
    added.only = node;
    return;
  }
  // A repeated id (rare; a hostile source may repeat one often): kept in tree order.
  if (entry->many) {
    entry->many->insert(node);
    return;
  }
  auto many = std::make_unique<std::set<xTree*, TreeOrderLess>>();
  many->insert(entry->only);
  many->insert(node);
  entry->many = std::move(many);
  entry->only = nullptr;
}

void TreeIndex::AddVolume(xTree* node) {
  if (node->kind() != kTreeVolume || node->parent() != nullptr) return;
  const int64_t id = node->id();
  const uint64_t hash = IdHash(id);
  if (volumes_.Find(hash, [id](const VolumeEntry& e) { return e.id == id; }) != nullptr) return;
  VolumeEntry& added = volumes_.Insert(hash);
  added.id = id;
  added.node = node;
}

void TreeIndex::AddNodeEntry(xTree* node) const {
  const int64_t parentId = node->parentId();
  const int64_t id = node->id();
  const uint64_t hash = KeyHash(parentId, id);
  NodeEntry* first =
      nodes_.Find(hash, [&](const NodeEntry& e) { return e.parentId == parentId && e.id == id; });
  if (first == nullptr) {
    first = &nodes_.Insert(hash);
    first->parentId = parentId;
    first->id = id;
  }
  auto keepFirst = [node](xTree*& slot) {
    if (slot == nullptr || Precedes(node, slot)) slot = node;
  };
  keepFirst(first->any);
  if (node->kind() == kTreeFile) keepFirst(first->file);
  if (node->kind() == kTreeFolder) keepFirst(first->folder);
}

void TreeIndex::BeginRenumbered(int64_t first, size_t count) {
  std::vector<RenumberedNode> fresh;
  fresh.reserve(count);
  volumes_.Reserve(root_->children().size());  // End puts the volumes in again
  byId_.swap(fresh);
  firstId_ = first;
}

void TreeIndex::AddRenumbered(const xTree* node) noexcept {
  const int64_t parentId = node->parentId();
  uint32_t parentPosition = kParentOutside;
  if (parentId == kVolumeParentId) {
    parentPosition = kVolumeParent;
  } else if (parentId >= firstId_ && static_cast<uint64_t>(parentId - firstId_) < kParentOutside) {
    parentPosition = static_cast<uint32_t>(parentId - firstId_);
  }
  // Room for every node was made by BeginRenumbered.
  byId_.push_back(RenumberedNode{const_cast<xTree*>(node), parentPosition, node->kind()});
}

void TreeIndex::EndRenumbered() noexcept {
  containersById_.Release();
  {
    std::lock_guard<std::mutex> hold(nodesLock_);
    nodes_.Release();
    nodesKept_.store(false);
  }
  volumes_.Clear();
  for (xTree* child : root_->children()) AddVolume(child);
  renumbered_ = true;
}

const TreeIndex::RenumberedNode* TreeIndex::Renumbered(int64_t id) const {
  if (id < firstId_ || static_cast<uint64_t>(id - firstId_) >= byId_.size()) return nullptr;
  return &byId_[static_cast<size_t>(id - firstId_)];
}

std::vector<xTree*> TreeIndex::PreOrder() const {
  std::vector<xTree*> out;
  out.reserve(nodeCount_);
  // An explicit stack: a deep chain must not exhaust the call stack.
  std::vector<std::pair<const xTree*, uint32_t>> stack;
  stack.emplace_back(root_, 0);
  while (!stack.empty()) {
    auto& [node, next] = stack.back();
    if (next == node->children().size()) {
      stack.pop_back();
      continue;
    }
    xTree* child = node->children()[next++];
    out.push_back(child);
    if (!child->children().empty()) stack.emplace_back(child, 0);
  }
  return out;
}

void TreeIndex::RebuildIds() {
  const std::vector<xTree*> all = PreOrder();
  OpenTable<ContainerEntry> containers;
  OpenTable<VolumeEntry> volumes;
  containers.swap(containersById_);
  volumes.swap(volumes_);
  try {
    for (xTree* node : all) {
      containersById_.ReserveOneMore();
      volumes_.ReserveOneMore();
      if (node->isContainer()) AddContainer(node);
      AddVolume(node);
    }
  } catch (...) {
    containers.swap(containersById_);  // as it was: still renumbered
    volumes.swap(volumes_);
    throw;
  }
  std::vector<RenumberedNode>().swap(byId_);
  renumbered_ = false;
}

xTree* TreeIndex::FolderOrVolumeNamed(const xTree* parent, std::u16string_view name) const {
  return FolderOrVolumeNamed(parent, name, NameHash(parent, name));
}

xTree* TreeIndex::FolderOrVolumeNamed(const xTree* parent, std::u16string_view name, uint64_t nameHash) const {
  const xTree* scope = ScopeOf(parent);
  const xTreeChildren& children = (scope == nullptr ? root_ : scope)->children();
  if (children.size() <= kScanLimit) {
    for (uint32_t i = 0; i < children.size(); ++i) {
      const xTree* child = children[i];
      if (children.nameHash(i) == nameHash && child->kind() != kTreeFile && child->name().view() == name) {
        return children[i];
      }
    }
    return nullptr;
  }
  const NameEntry* entry = childrenByName_.Find(nameHash, [&](const NameEntry& e) {
    return ScopeOf(e.node->parent()) == scope && e.node->name().view() == name;
  });
  return entry == nullptr ? nullptr : entry->node;
}

xTree* TreeIndex::FirstContainer(int64_t id, const xTree* subtreeRoot) const {
  if (subtreeRoot == nullptr) return nullptr;
  if (renumbered_) {
    const RenumberedNode* entry = Renumbered(id);
    return entry != nullptr && entry->node->isContainer() && Inside(entry->node, subtreeRoot) ? entry->node : nullptr;
  }
  const ContainerEntry* entry =
      containersById_.Find(IdHash(id), [id](const ContainerEntry& e) { return e.id == id; });
  if (entry == nullptr) return nullptr;
  if (!entry->many) return Inside(entry->only, subtreeRoot) ? entry->only : nullptr;
  if (subtreeRoot->kind() == kTreeFile && subtreeRoot->parent() != nullptr) return nullptr;  // no labels, no children
  auto first = entry->many->upper_bound(subtreeRoot->orderBeginLabel());
  return first != entry->many->end() && Inside(*first, subtreeRoot) ? *first : nullptr;
}

xTree* TreeIndex::VolumeWithId(int64_t id) const {
  const VolumeEntry* entry = volumes_.Find(IdHash(id), [id](const VolumeEntry& e) { return e.id == id; });
  return entry == nullptr ? nullptr : entry->node;
}

xTree* TreeIndex::FindNode(int64_t parentId, int64_t id, int32_t kind) const {
  if (renumbered_) {
    const RenumberedNode* entry = Renumbered(id);
    if (entry == nullptr) return nullptr;
    const bool parentMatches = entry->parentPosition == kVolumeParent   ? parentId == kVolumeParentId
                               : entry->parentPosition == kParentOutside ? entry->node->parentId() == parentId
                                                                         : parentId == firstId_ + entry->parentPosition;
    if (!parentMatches) return nullptr;
    return kind == 0 || kind == entry->kind ? entry->node : nullptr;
  }
  std::lock_guard<std::mutex> hold(nodesLock_);
  if (!nodesKept_.load()) {
    // Asked before Renumber (a count during the parse, a test): the table is made once
    // and kept up to date by Add from now on.
    const std::vector<xTree*> all = PreOrder();
    OpenTable<NodeEntry> fresh;
    fresh.swap(nodes_);
    for (xTree* node : all) {
      nodes_.ReserveOneMore();
      AddNodeEntry(node);
    }
    nodesKept_.store(true);
  }
  const NodeEntry* entry =
      nodes_.Find(KeyHash(parentId, id), [&](const NodeEntry& e) { return e.parentId == parentId && e.id == id; });
  if (entry == nullptr) return nullptr;
  switch (kind) {
    case 0: return entry->any;
    case kTreeFile: return entry->file;
    case kTreeFolder: return entry->folder;
    default: return nullptr;  // no node has another kind
  }
}

}  // namespace salvor
