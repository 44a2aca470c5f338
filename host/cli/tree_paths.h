// Objects named by their path inside the source, as the listing and the report spell it:
// the volume's name, then the folders' and the file's, joined by '/'
// ("Partition 1 (FAT32)/Documents/letter one.doc"). Names are compared as the user types
// them: characters a Windows name cannot hold are themselves, not their stand-ins.
#pragma once
#include <string_view>
#include <vector>

#include "browse_tree.h"

namespace salvor::cli {

// Every node at that path (more than one where the source holds two of one name, a
// deleted file beside a live one for instance); none when there is no such path.
std::vector<const BrowseNode*> NodesAtPath(const BrowseTree& tree, std::string_view path);

}  // namespace salvor::cli
