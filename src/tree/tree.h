// The object tree: volumes at the top, folders below them, files as leaves. A node is
// an xTree; the tree is one root object (an xTree or one of the variant roots made by
// CreateTreeRoot) whose children are the volumes. Every operation runs on the root
// object, which owns the indexes: parent lookup, the duplicate check, volume lookup
// and FindNode answer what the linear walks of the design would answer (the first
// match in the walk's order) without walking. No operation recurses, so a hostile
// chain of nested folders cannot exhaust the stack.
//
// Only the thread that runs the parse changes a tree; FindNode and the accessors only
// read it and may be called from several threads at once after the parse.
#pragma once
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "abi/protocol_numbers.h"
#include "base/wstring.h"
#include "contract/ug_element.h"
#include "tree/order_list.h"
#include "tree/tree_children.h"

namespace salvor {

class FolderNameProbe;
class TreeIndex;
class xTree;

enum xTreeKind : int32_t {
  kTreeVolume = abi::kNodeTypeVolume,
  kTreeFile = abi::kNodeTypeFile,
  kTreeFolder = abi::kNodeTypeFolder,
};

inline constexpr int64_t kVolumeParentId = -100;

class xTree {
 public:
  // A root object of the base class (engine kinds other than 0, 1 and 2).
  xTree();
  xTree(const xTree&) = delete;
  xTree& operator=(const xTree&) = delete;
  // Deletes the whole subtree. Only root objects are deleted from outside.
  virtual ~xTree();

  // The operations, in the order of the design's slot table.
  virtual xTree* CreateOrphanedVolume(UGElement* element);
  virtual void AddFile(UGElement* element);
  virtual void AddFolder(UGElement* element);
  // Entry point for every reported element; a failure is logged and the element skipped.
  virtual void AddElement(UGElement* element);
  virtual void ExpandPath(UGElement* element);
  // The first container with this id in a pre-order walk below subtreeRoot (which
  // itself is never tested), or null.
  virtual xTree* FindFolderById(int64_t id, xTree* subtreeRoot);
  virtual xTree* FindVolume(UGElement* element);
  // Attaches a node made from element below parent, or merges a folder into a folder of
  // the same name (writing that folder's id and parent id into the element); a file is
  // never merged. Returns the node the element ended in, or null when it was dropped.
  virtual xTree* AttachChild(xTree* parent, UGElement* element);
  virtual void RemapIds(UGElement* element);
  // Gives every node below this one a fresh id from the process-wide counter.
  virtual void Renumber();
  // The first node in tree order with this id and parent id; kind 0 matches any kind.
  virtual xTree* FindNode(int64_t parentId, int64_t id, int32_t kind) const;
  virtual void EnsureRoot();

  // Adds the number of nodes of `kind` below this node (itself excluded).
  void CountDescendants(uint32_t& counter, int32_t kind) const;

  const xTreeChildren& children() const { return children_; }
  xTree* parent() const { return parent_; }
  int64_t id() const { return id_; }
  int64_t parentId() const { return parentId_; }
  int64_t volumeId() const { return volumeId_; }
  uint32_t childCount() const { return childCount_; }
  uint32_t fileCount() const { return fileCount_; }
  bool isContainer() const { return isContainer_; }
  const WString& name() const { return name_; }
  const WString& attributes() const { return attributes_; }
  const WString& created() const { return created_; }
  const WString& modified() const { return modified_; }
  uint64_t size() const { return size_; }
  uint32_t engineValueC() const { return engineValueC_; }
  uint32_t engineValueB() const { return engineValueB_; }
  uint64_t engineValueA() const { return engineValueA_; }
  int32_t kind() const { return kind_; }
  const uint8_t* engineData() const { return engineData_.get(); }
  uint32_t engineDataLength() const { return engineDataLength_; }
  const WString& separator() const { return separator_; }
  bool rootReady() const { return rootReady_; }

  // The recovery shortens a volume's name ("C:" is written as C) after the parse; the
  // tree finds children by name only while it is being built.
  void SetName(const WString& name);
  // The name as one whole value, for readers that run beside a recovery renaming nodes.
  WString NameCopy() const;

  // Tests and tools choose how folder names are checked (default: the process's probe).
  void SetFolderNameProbe(FolderNameProbe* probe);

  // Where this node stands in tree order: comparing keys compares pre-order positions.
  // Folders and volumes carry order labels; a file, which never has children, stands
  // at its parent's end, after its parent's folders, by its place among the files.
  struct OrderKey {
    uint64_t label;
    uint32_t position;
    friend auto operator<=>(const OrderKey&, const OrderKey&) = default;
  };
  OrderKey orderKey() const;
  // Whether n lies below this node.
  bool Contains(const xTree* n) const;
  // The subtree's first label (nodes with labels only).
  uint64_t orderBeginLabel() const { return begin_.label; }

 protected:
  // A root object with this separator; rootReady false makes AddElement call EnsureRoot.
  xTree(char16_t separator, bool rootReady);

  // A volume node from a type-1 element; its ':' are cut from both ends when asked.
  std::unique_ptr<xTree> MakeVolume(const UGElement* element, bool trimColons) const;
  // Appends a volume at the end of the root's children; returns it.
  xTree* AppendVolume(std::unique_ptr<xTree> volume);
  // The last child appended at the end of the root's list (the last volume), or null.
  xTree* LastAppended() const;
  TreeIndex& index() const;
  char16_t separatorChar() const { return separator_[0]; }
  void setRootReady(bool ready) { rootReady_ = ready; }
  // Writes the two lines of a failed element.
  static void LogAddFailure(const UGElement* element);

 private:
  struct NodeTag {};
  explicit xTree(NodeTag);
  void LinkChild(xTree* parent, std::unique_ptr<xTree> child, bool atFront, uint64_t nameHash);
  // Puts the node just linked into the root's index; when that fails, unlinks and
  // deletes it again and passes the failure on.
  void IndexNewest(xTree* node, bool atFront);

  // What building reads and writes of a parent comes first, in two cache lines.
  xTreeChildren children_;
  uint32_t childCount_ = 0;
  uint32_t fileCount_ = 0;
  OrderToken begin_;
  OrderToken end_;
  int64_t id_ = 0;
  xTree* parent_ = nullptr;
  int64_t parentId_ = 0;
  int64_t volumeId_ = 0;
  int32_t kind_ = kTreeVolume;
  bool isContainer_ = false;
  bool rootReady_ = true;
  WString name_;
  WString attributes_;
  WString created_;
  WString modified_;
  WString separator_;
  uint64_t size_ = 0;
  uint64_t engineValueA_ = 0;
  uint32_t engineValueC_ = 0;
  uint32_t engineValueB_ = 0;
  std::unique_ptr<uint8_t[]> engineData_;
  uint32_t engineDataLength_ = 0;
  uint32_t filePosition_ = 0;  // files: the place among the parent's files
  // Root objects only.
  std::unique_ptr<TreeIndex> index_;
  FolderNameProbe* probe_ = nullptr;

  friend class TreeIndex;
};

// The root object for an engine kind: 0 xBkfTree, 1 xKqxTree, 2 xZipTree, else xTree.
std::unique_ptr<xTree> CreateTreeRoot(int32_t engineKind);

// The next value of the process-wide renumbering counter (starts at 2), for tests.
int64_t PeekRenumberCounter();

}  // namespace salvor
