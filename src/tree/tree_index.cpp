#include "tree/tree_index.h"

#include <functional>
#include <random>
#include <vector>

#include "tree/tree.h"

namespace salvor {
namespace {
uint64_t BeginOf(const xTree* n) { return n->orderBegin().label; }
bool Precedes(const xTree* a, const xTree* b) { return BeginOf(a) < BeginOf(b); }
bool Inside(const xTree* n, const xTree* subtree) {
  return subtree->orderBegin().label < BeginOf(n) && BeginOf(n) < subtree->orderEnd().label;
}
// Ids and names come from the source: hashes are keyed per process, so a hostile image
// cannot pick values that all land in one bucket and make every insertion a walk.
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
size_t Mix(uint64_t a, uint64_t b) { return static_cast<size_t>(Scramble(Scramble(a ^ ProcessKey()) ^ b)); }
}  // namespace

size_t TreeIndex::NameHash::operator()(const xTree* child) const {
  return (*this)(std::pair<const xTree*, std::u16string_view>(ScopeOf(child->parent()), child->name().view()));
}
size_t TreeIndex::NameHash::operator()(const std::pair<const xTree*, std::u16string_view>& key) const {
  return Mix(reinterpret_cast<uintptr_t>(key.first), std::hash<std::u16string_view>()(key.second));
}
bool TreeIndex::NameEqual::operator()(const xTree* a, const xTree* b) const {
  return ScopeOf(a->parent()) == ScopeOf(b->parent()) && a->name().view() == b->name().view();
}
bool TreeIndex::NameEqual::operator()(const std::pair<const xTree*, std::u16string_view>& key,
                                      const xTree* b) const {
  return key.first == ScopeOf(b->parent()) && key.second == b->name().view();
}
bool TreeIndex::NameEqual::operator()(const xTree* a,
                                      const std::pair<const xTree*, std::u16string_view>& key) const {
  return (*this)(key, a);
}

bool TreeIndex::TreeOrderLess::operator()(const xTree* a, const xTree* b) const { return Precedes(a, b); }
bool TreeIndex::TreeOrderLess::operator()(const xTree* a, uint64_t label) const { return BeginOf(a) < label; }
bool TreeIndex::TreeOrderLess::operator()(uint64_t label, const xTree* b) const { return label < BeginOf(b); }

size_t TreeIndex::IdHash::operator()(int64_t id) const { return Mix(static_cast<uint64_t>(id), 0); }

size_t TreeIndex::NodeKeyHash::operator()(const NodeKey& k) const {
  return Mix(static_cast<uint64_t>(k.parentId), static_cast<uint64_t>(k.id));
}

const xTree* TreeIndex::ScopeOf(const xTree* parent) {
  return parent == nullptr || parent->index_ ? nullptr : parent;
}

TreeIndex::TreeIndex(const xTree* root) : root_(root) {}
TreeIndex::~TreeIndex() = default;

void TreeIndex::Add(xTree* node) {
  if (renumbered_) RebuildIds();  // its id may repeat one of the renumbered ones
  // Names never change while the tree is built, so a child keeps its place here; a
  // second child of the same name (volumes of the base rule) comes later in the list
  // and is not the first match.
  childrenByName_.insert(node);
  AddIds(node);
}

void TreeIndex::AddIds(xTree* node) {
  if (node->isContainer()) {
    ContainerBucket& bucket = containersById_[node->id()];
    if (bucket.many) {
      bucket.many->insert(node);
    } else if (bucket.only == nullptr) {
      bucket.only = node;
    } else {
      bucket.many = std::make_unique<std::set<xTree*, TreeOrderLess>>();
      bucket.many->insert(bucket.only);
      bucket.many->insert(node);
      bucket.only = nullptr;
    }
  }
  if (node->kind() == kTreeVolume && node->parent() == nullptr) volumes_.emplace(node->id(), node);
  FirstNodes& first = nodes_[NodeKey{node->parentId(), node->id()}];
  auto keepFirst = [node](xTree*& slot) {
    if (slot == nullptr || Precedes(node, slot)) slot = node;
  };
  keepFirst(first.any);
  if (node->kind() == kTreeFile) keepFirst(first.file);
  if (node->kind() == kTreeFolder) keepFirst(first.folder);
}

void TreeIndex::AdoptRenumbered(int64_t first, std::vector<xTree*> byId) {
  std::unordered_map<int64_t, ContainerBucket, IdHash>().swap(containersById_);
  std::unordered_map<NodeKey, FirstNodes, NodeKeyHash>().swap(nodes_);
  volumes_.clear();
  for (xTree* child : root_->children()) {
    if (child->kind() == kTreeVolume && child->parent() == nullptr) volumes_.emplace(child->id(), child);
  }
  firstId_ = first;
  byId_.clear();
  byId_.reserve(byId.size());
  for (xTree* node : byId) byId_.push_back(RenumberedNode{node, node->parentId(), node->kind()});
  renumbered_ = true;
}

const TreeIndex::RenumberedNode* TreeIndex::Renumbered(int64_t id) const {
  if (id < firstId_ || static_cast<uint64_t>(id - firstId_) >= byId_.size()) return nullptr;
  return &byId_[static_cast<size_t>(id - firstId_)];
}

void TreeIndex::RebuildIds() {
  renumbered_ = false;
  std::vector<RenumberedNode>().swap(byId_);
  containersById_.clear();
  volumes_.clear();
  nodes_.clear();
  // Pre-order with an explicit stack: a deep chain must not exhaust the call stack.
  std::vector<std::pair<const xTree*, uint32_t>> stack;
  stack.emplace_back(root_, 0);
  while (!stack.empty()) {
    auto& [node, next] = stack.back();
    if (next == node->children().size()) {
      stack.pop_back();
      continue;
    }
    xTree* child = node->children()[next++];
    AddIds(child);
    if (!child->children().empty()) stack.emplace_back(child, 0);
  }
}

xTree* TreeIndex::ChildNamed(const xTree* parent, std::u16string_view name) const {
  auto it = childrenByName_.find(std::pair<const xTree*, std::u16string_view>(ScopeOf(parent), name));
  return it == childrenByName_.end() ? nullptr : *it;
}

xTree* TreeIndex::FirstContainer(int64_t id, const xTree* subtreeRoot) const {
  if (subtreeRoot == nullptr) return nullptr;
  if (renumbered_) {
    const RenumberedNode* entry = Renumbered(id);
    return entry != nullptr && entry->node->isContainer() && Inside(entry->node, subtreeRoot) ? entry->node : nullptr;
  }
  auto it = containersById_.find(id);
  if (it == containersById_.end()) return nullptr;
  const ContainerBucket& bucket = it->second;
  if (!bucket.many) return bucket.only != nullptr && Inside(bucket.only, subtreeRoot) ? bucket.only : nullptr;
  auto first = bucket.many->upper_bound(subtreeRoot->orderBegin().label);
  return first != bucket.many->end() && Inside(*first, subtreeRoot) ? *first : nullptr;
}

xTree* TreeIndex::VolumeWithId(int64_t id) const {
  auto it = volumes_.find(id);
  return it == volumes_.end() ? nullptr : it->second;
}

xTree* TreeIndex::FindNode(int64_t parentId, int64_t id, int32_t kind) const {
  if (renumbered_) {
    const RenumberedNode* entry = Renumbered(id);
    if (entry == nullptr || entry->parentId != parentId) return nullptr;
    return kind == 0 || kind == entry->kind ? entry->node : nullptr;
  }
  auto it = nodes_.find(NodeKey{parentId, id});
  if (it == nodes_.end()) return nullptr;
  switch (kind) {
    case 0: return it->second.any;
    case kTreeFile: return it->second.file;
    case kTreeFolder: return it->second.folder;
    default: return nullptr;  // no node has another kind
  }
}

}  // namespace salvor
