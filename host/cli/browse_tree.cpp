#include "browse_tree.h"

#include "abi/folder_listing.h"

namespace salvor::cli {

const BrowseNode* BrowseTree::Find(uint64_t id) const {
  for (const BrowseNode& n : nodes)
    if (n.id.own.id == id) return &n;
  return nullptr;
}

kit::BrowseResult<BrowseTree> WalkTree(kit::BrowseSession& session) {
  BrowseTree tree;
  auto volumes = session.Folders(abi::kListingTopLevel);
  if (!volumes) return volumes.failure();
  for (kit::BrowseEntry& volume : *volumes) {
    tree.volumes.push_back(tree.nodes.size());
    tree.nodes.push_back(BrowseNode{std::move(volume), {}});
  }
  // A level's folders are asked all at once, so the protocol answers them side by side.
  std::vector<size_t> level = tree.volumes;
  while (!level.empty()) {
    std::vector<uint64_t> ids;
    for (size_t index : level) ids.push_back(tree.nodes[index].id.own.id);
    session.Prefetch(ids);
    std::vector<size_t> next;
    for (size_t index : level) {
      const uint64_t folder = tree.nodes[index].id.own.id;
      auto folders = session.Folders(folder);
      if (!folders) return folders.failure();
      const auto files = session.Files(folder);
      if (!files) return files.failure();
      std::vector<size_t> children;
      for (kit::BrowseEntry& sub : *folders) {
        children.push_back(tree.nodes.size());
        next.push_back(tree.nodes.size());
        tree.nodes.push_back(BrowseNode{std::move(sub), {}});
      }
      for (const kit::BrowseEntry* file : files->files) {
        children.push_back(tree.nodes.size());
        tree.nodes.push_back(BrowseNode{*file, {}});
      }
      tree.nodes[index].children = std::move(children);
    }
    level = std::move(next);
  }
  // The protocol's item answers carry no modified date: asked now for every file at once.
  if (auto dated = session.FillModifiedDates(); !dated) return dated.failure();
  for (BrowseNode& node : tree.nodes)
    if (!session.listsThroughExtension() && node.kind == kit::EntryKind::File && node.modified.empty())
      if (const auto found = session.Find(node.id.own.id)) node.modified = found->modified;
  return tree;
}

}  // namespace salvor::cli
