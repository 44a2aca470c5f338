#include "tree_paths.h"

#include <string>

#include "json_text.h"

namespace salvor::cli {

std::vector<const BrowseNode*> NodesAtPath(const BrowseTree& tree, std::string_view path) {
  std::vector<std::string> names;
  size_t start = 0;
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') {
      if (i > start) names.emplace_back(path.substr(start, i - start));  // "a//b" and a trailing '/' as "a/b"
      start = i + 1;
    }
  }
  std::vector<const BrowseNode*> level;
  if (names.empty()) return level;
  for (size_t v : tree.volumes) level.push_back(&tree.nodes[v]);
  for (size_t depth = 0; depth < names.size(); ++depth) {
    std::vector<const BrowseNode*> matching;
    for (const BrowseNode* node : level) {
      const std::string name = JsonText(node->entry->name);
      // A volume "C:" is the folder "C" of a recovery and of its report: either is found.
      const bool asFolder = depth == 0 && name.size() > 1 && name.back() == ':' && name.substr(0, name.size() - 1) == names[0];
      if (name == names[depth] || asFolder) matching.push_back(node);
    }
    if (depth + 1 == names.size()) return matching;
    level.clear();
    for (const BrowseNode* node : matching)
      for (size_t child : node->children) level.push_back(&tree.nodes[child]);
  }
  return {};
}

}  // namespace salvor::cli
