/*
 * Reads a source breadth first through the session into one flat node array, in which volumes and
 * children are indexes. Indexes stay right when the growing array moves its nodes; pointers to
 * nodes would not. The entries belong to the session, so it must outlive the tree. A failed
 * listing or date request ends the walk with that failure, and the tree read so far is dropped.
 */
#include "browse_tree.h"

#include "abi/folder_listing.h"

namespace salvor::cli {

const BrowseNode* BrowseTree::Find(uint64_t id) const {
  for (const BrowseNode& n : nodes)
    if (n.entry->id.own.id == id) return &n;
  return nullptr;
}

kit::BrowseResult<BrowseTree> WalkTree(kit::BrowseSession& session) {
  BrowseTree tree;
  const auto volumes = session.Folders(abi::kListingTopLevel);
  if (!volumes) return volumes.failure();
  for (const kit::BrowseEntry& volume : *volumes) {
    tree.volumes.push_back(tree.nodes.size());
    tree.nodes.push_back({session.Entry(volume.id.own.id), {}});
  }
  // A level's folders are asked all at once, so the protocol answers them side by side.
  std::vector<size_t> level = tree.volumes;
  while (!level.empty()) {
    std::vector<uint64_t> ids;
    for (size_t index : level) ids.push_back(tree.nodes[index].entry->id.own.id);
    session.Prefetch(ids);
    std::vector<size_t> next;
    for (size_t index : level) {
      const uint64_t folder = tree.nodes[index].entry->id.own.id;
      const auto folders = session.Folders(folder);
      if (!folders) return folders.failure();
      const auto files = session.Files(folder);
      if (!files) return files.failure();
      std::vector<size_t> children;
      for (const kit::BrowseEntry& sub : *folders) {
        children.push_back(tree.nodes.size());
        // Only folders go on to the next round; a level that yields none ends the loop.
        next.push_back(tree.nodes.size());
        tree.nodes.push_back({session.Entry(sub.id.own.id), {}});
      }
      for (const kit::BrowseEntry* file : files->files) {
        children.push_back(tree.nodes.size());
        tree.nodes.push_back({file, {}});
      }
      // Indexed afresh because the push_backs above may have moved the nodes; a reference taken
      // before them would dangle.
      tree.nodes[index].children = std::move(children);
    }
    level = std::move(next);
  }
  // The protocol's item answers carry no modified date: asked now for every file at once.
  if (auto dated = session.FillModifiedDates(); !dated) return dated.failure();
  return tree;
}

}  // namespace salvor::cli
