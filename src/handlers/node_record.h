// The node record (type 24) of a volume or folder, and the identifier of a file's item
// request (type 25).
#pragma once
#include <cstdint>

#include "records/s_node_info.h"
#include "records/s_obj_id.h"

namespace salvor {

class xTree;

// Own identifier (node id, all bits, 0, type), the given parent, alias "folders",
// icon -10, and the list and count modes from the node's counters.
sNodeInfo MakeNodeRecord(const xTree& node, const sBaseID& parent, uint32_t type);
sObjID MakeItemRequest(const xTree& file, const sBaseID& folder);

}  // namespace salvor
