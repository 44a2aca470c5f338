// The lookups of a tree, kept by its root object so that building a tree and finding
// every node cost about linear time. Each answers what the design's linear walk would
// answer: where several nodes qualify, the first in tree order (pre-order, children in
// list order) wins, decided by the nodes' order labels. A node's relative order never
// changes once it is in the tree, so a "first" found once stays first.
#pragma once
#include <cstdint>
#include <memory>
#include <set>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace salvor {

class xTree;

class TreeIndex {
 public:
  explicit TreeIndex(const xTree* root);
  ~TreeIndex();

  // Records a node that has just been linked into the tree.
  void Add(xTree* node);
  // After Renumber every node has its own id from one block, first + its pre-order
  // position: the id lookups become that array, with at most one candidate each.
  void AdoptRenumbered(int64_t first, std::vector<xTree*> byId);

  // The first child of parent, in list order, with exactly this name.
  xTree* ChildNamed(const xTree* parent, std::u16string_view name) const;
  // The first container with this id inside subtreeRoot's subtree (excluding it).
  xTree* FirstContainer(int64_t id, const xTree* subtreeRoot) const;
  // The first volume with this id in the root's list.
  xTree* VolumeWithId(int64_t id) const;
  bool HasVolume() const { return !volumes_.empty(); }
  // The first node in tree order with this parent id and id; kind 0 matches any.
  xTree* FindNode(int64_t parentId, int64_t id, int32_t kind) const;

 private:
  void AddIds(xTree* node);
  // The id lookups as hash tables again, made from the tree (a node added after Renumber).
  void RebuildIds();
  // Volumes have no parent node but are the root's children: the root and "no parent"
  // are one scope of names.
  static const xTree* ScopeOf(const xTree* parent);

  struct NameHash {
    using is_transparent = void;
    size_t operator()(const xTree* child) const;
    size_t operator()(const std::pair<const xTree*, std::u16string_view>& key) const;
  };
  struct NameEqual {
    using is_transparent = void;
    bool operator()(const xTree* a, const xTree* b) const;
    bool operator()(const std::pair<const xTree*, std::u16string_view>& key, const xTree* b) const;
    bool operator()(const xTree* a, const std::pair<const xTree*, std::u16string_view>& key) const;
  };
  struct TreeOrderLess {
    using is_transparent = void;
    bool operator()(const xTree* a, const xTree* b) const;
    bool operator()(const xTree* a, uint64_t label) const;
    bool operator()(uint64_t label, const xTree* b) const;
  };
  // Containers sharing one id: usually one, so the set exists only for repeats.
  struct ContainerBucket {
    xTree* only = nullptr;
    std::unique_ptr<std::set<xTree*, TreeOrderLess>> many;
  };
  struct NodeKey {
    int64_t parentId;
    int64_t id;
    bool operator==(const NodeKey&) const = default;
  };
  struct IdHash {
    size_t operator()(int64_t id) const;
  };
  struct NodeKeyHash {
    size_t operator()(const NodeKey& k) const;
  };
  // The first node of any kind, of kind file and of kind folder, for one key.
  struct FirstNodes {
    xTree* any = nullptr;
    xTree* file = nullptr;
    xTree* folder = nullptr;
  };

  const xTree* root_;
  std::unordered_set<xTree*, NameHash, NameEqual> childrenByName_;
  std::unordered_map<int64_t, ContainerBucket, IdHash> containersById_;
  std::unordered_map<int64_t, xTree*, IdHash> volumes_;
  std::unordered_map<NodeKey, FirstNodes, NodeKeyHash> nodes_;
  // Renumbered mode: containersById_ and nodes_ are empty, byId_ answers.
  bool renumbered_ = false;
  int64_t firstId_ = 0;
  // What FindNode compares, beside each node, so a lookup reads one entry only.
  struct RenumberedNode {
    xTree* node;
    int64_t parentId;
    int32_t kind;
  };
  std::vector<RenumberedNode> byId_;

  const RenumberedNode* Renumbered(int64_t id) const;
};

}  // namespace salvor
