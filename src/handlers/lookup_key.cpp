/*
 * Translates between the identifiers the host sends and the keys the tree is searched by.
 */
#include "handlers/lookup_key.h"

#include "tree/tree.h"

namespace salvor {

sBaseID RootParent() { return sObjID(kTopLayerMarker).own(); }

bool IsTopLayerMarker(const sObjID& id) { return id.EqualsWithParent(sObjID(kTopLayerMarker)); }

int64_t LookupParentKey(const sObjID& request) {
  // Volumes are reported with the marker's own part as parent, but the tree files them under
  // kVolumeParentId.
  if (request.parent.Equals(RootParent())) return kVolumeParentId;
  return static_cast<int64_t>(request.parent.id);
}

xTree* FindRequestedNode(const xTree* root, const sObjID& request) {
  // Before a tree exists, every request finds nothing.
  if (root == nullptr) return nullptr;
  return root->FindNode(LookupParentKey(request), static_cast<int64_t>(request.id),
                        static_cast<int32_t>(request.type));
}

}  // namespace salvor
