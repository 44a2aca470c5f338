// How a browse request's identifier becomes a tree lookup: the parent key (-100, the
// volumes' parent id, for the root parent) and the node found with it.
#pragma once
#include <cstdint>

#include "records/s_obj_id.h"

namespace salvor {

class xTree;

// The own part of the top-layer marker: the parent of every volume reported.
sBaseID RootParent();
bool IsTopLayerMarker(const sObjID& id);

int64_t LookupParentKey(const sObjID& request);
// FindNode(parent key, own id, own type) on the root object; null without a tree.
xTree* FindRequestedNode(const xTree* root, const sObjID& request);

}  // namespace salvor
