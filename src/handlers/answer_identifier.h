// The identifier part of an item answer: the request's own id, root_id and sub_id and
// its whole parent; the own type is not copied and is 0.
#pragma once
#include "records/s_object_info.h"

namespace salvor {

void CopyRequestIdentifier(const sObjID& request, sObjectInfo& answer);

}  // namespace salvor
