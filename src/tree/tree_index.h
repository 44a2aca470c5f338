// The lookups of a tree, kept by its root object so that building a tree and finding
// every node cost about linear time. Each answers what the design's linear walk would
// answer: where several nodes qualify, the first in tree order (pre-order, children in
// list order) wins, decided by the nodes' order labels. A node's relative order never
// changes once it is in the tree, so a "first" found once stays first.
//
// Building keeps only what building asks (children by name, containers by id, volumes
// by id). FindNode is asked after the parse, when Renumber has made ids a run: an array
// then answers. A FindNode before that builds its table from the tree once and keeps it
// up to date from then on.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string_view>
#include <vector>

#include "tree/open_table.h"

namespace salvor {

class xTree;

class TreeIndex {
 public:
  explicit TreeIndex(const xTree* root);
  ~TreeIndex();

  // Makes room for one more node. It is the only step of adding that can fail, and it
  // comes before the node is linked, so a tree and its index never disagree.
  void ReserveOneMore();
  // Records a node that has just been linked into the tree (after ReserveOneMore).
  // It fails only for a repeated container id, and then records nothing.
  void Add(xTree* node);
  // Nodes in the tree (each is added once and never removed).
  size_t NodeCount() const { return nodeCount_; }

  // Renumber gives every node its own id from one block, first + its pre-order
  // position; the id lookups become an array with at most one candidate each. Begin
  // (which may fail, before any id changes), then every node in pre-order, then End.
  void BeginRenumbered(int64_t first, size_t count);
  void AddRenumbered(const xTree* node) noexcept;
  void EndRenumbered() noexcept;

  // The hash of a child's name under parent (the root object or null for volumes), as
  // kept beside the child in its parent's list.
  uint64_t NameHash(const xTree* parent, std::u16string_view name) const;
  // The first child of parent, in list order, that is a folder or a volume with exactly
  // this name. Files are never found by name: a file never merges with another node.
  xTree* FolderOrVolumeNamed(const xTree* parent, std::u16string_view name) const;
  xTree* FolderOrVolumeNamed(const xTree* parent, std::u16string_view name, uint64_t nameHash) const;
  // The first container with this id inside subtreeRoot's subtree (excluding it).
  xTree* FirstContainer(int64_t id, const xTree* subtreeRoot) const;
  // The first volume with this id in the root's list.
  xTree* VolumeWithId(int64_t id) const;
  bool HasVolume() const { return volumes_.size() != 0; }
  // The first node in tree order with this parent id and id; kind 0 matches any. Safe
  // from several threads at once.
  xTree* FindNode(int64_t parentId, int64_t id, int32_t kind) const;

 private:
  // Volumes have no parent node but are the root's children: the root and "no parent"
  // are one scope of names.
  const xTree* ScopeOf(const xTree* parent) const;
  // A parent with more children than this has them in childrenByName_ as well; the
  // children of one with fewer are found by reading its list.
  static constexpr uint32_t kScanLimit = 16;
  void AddName(xTree* node);
  static uint64_t IdHash(int64_t id);
  static uint64_t KeyHash(int64_t parentId, int64_t id);

  void AddContainer(xTree* node);
  void AddVolume(xTree* node);
  // The id lookups of building again, made from the tree (a node added after Renumber).
  void RebuildIds();
  // Every node of the tree in pre-order.
  std::vector<xTree*> PreOrder() const;

  // Folders and volumes of parents with many children by (scope, name): the first of a
  // name only, as later ones never match first.
  struct NameEntry {
    uint64_t hash = 0;
    xTree* node = nullptr;
  };
  // Containers sharing one id: usually one, so the ordered set exists only for repeats.
  struct TreeOrderLess {
    using is_transparent = void;
    bool operator()(const xTree* a, const xTree* b) const;
    bool operator()(const xTree* a, uint64_t label) const;
    bool operator()(uint64_t label, const xTree* b) const;
  };
  struct ContainerEntry {
    uint64_t hash = 0;
    int64_t id = 0;
    xTree* only = nullptr;
    std::unique_ptr<std::set<xTree*, TreeOrderLess>> many;
  };
  // For FindNode before Renumber: the first node of any kind, of kind file and of kind
  // folder, for one (parent id, id).
  struct NodeEntry {
    uint64_t hash = 0;
    int64_t parentId = 0;
    int64_t id = 0;
    xTree* any = nullptr;
    xTree* file = nullptr;
    xTree* folder = nullptr;
  };
  void AddNodeEntry(xTree* node) const;

  const xTree* root_;
  size_t nodeCount_ = 0;
  OpenTable<NameEntry> childrenByName_;
  OpenTable<ContainerEntry> containersById_;
  // The first volume of each id.
  struct VolumeEntry {
    uint64_t hash = 0;
    int64_t id = 0;
    xTree* node = nullptr;
  };
  OpenTable<VolumeEntry> volumes_;

  // FindNode before Renumber; guarded by nodesLock_ once asked for.
  mutable std::mutex nodesLock_;
  mutable OpenTable<NodeEntry> nodes_;
  mutable std::atomic<bool> nodesKept_{false};

  // Renumbered mode: containersById_ and nodes_ are empty, byId_ answers. What FindNode
  // compares sits beside each node (16 bytes), so a lookup reads one entry only.
  bool renumbered_ = false;
  int64_t firstId_ = 0;
  struct RenumberedNode {
    xTree* node;
    uint32_t parentPosition;  // the parent's position in the block, or a mark below
    int32_t kind;
  };
  static constexpr uint32_t kVolumeParent = 0xFFFFFFFFu;   // parent id -100
  static constexpr uint32_t kParentOutside = 0xFFFFFFFEu;  // ask the node
  std::vector<RenumberedNode> byId_;

  const RenumberedNode* Renumbered(int64_t id) const;
};

}  // namespace salvor
