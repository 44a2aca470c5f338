/*
 * Passes each element to the owned root in a fixed order: ids, then path, then insertion.
 */
#include "tree/bak_hierarchy.h"

#include "base/failures.h"

namespace salvor {

xBakHierarchy::xBakHierarchy(std::unique_ptr<xTree> root) : root_(std::move(root)) {
  if (!root_) throw CommonException(WString(u"xBakHierarchy needs a tree root"));
}

xBakHierarchy::~xBakHierarchy() = default;

int32_t xBakHierarchy::AddElement(UGElement* element) {
  if (element == nullptr) return 0;
  // Must precede ExpandPath, which copies volumeId into new folders and may replace parentId.
  root_->RemapIds(element);
  if (element->type != UGVolume) root_->ExpandPath(element);
  root_->AddElement(element);
  return 0;
}

}  // namespace salvor
