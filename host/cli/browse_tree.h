// The whole tree of a source as `salvor browse` lists it, read level by level through the
// kit's browse session.
#pragma once
#include <cstdint>
#include <vector>

#include "kit/browse_session.h"

namespace salvor::cli {

struct BrowseNode {
  const kit::BrowseEntry* entry;  // the session's: it lives as long as the session
  std::vector<size_t> children;   // indexes into BrowseTree::nodes: folders, then files
};

struct BrowseTree {
  std::vector<BrowseNode> nodes;
  std::vector<size_t> volumes;
  // The first node with this id, or null.
  const BrowseNode* Find(uint64_t id) const;
};

// Every volume, folder and file, with the files' modified dates; read once every listing
// is in, so nothing changes under the tree.
kit::BrowseResult<BrowseTree> WalkTree(kit::BrowseSession& session);

}  // namespace salvor::cli
