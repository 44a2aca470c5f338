// What integration tests read from the host kit's decoded queries: identifiers to post
// back and the records of one query type.
#pragma once
#include <any>
#include <vector>

#include "kit/plugin_host.h"
#include "kit/query_records.h"
#include "records/s_obj_id.h"

namespace salvor::testing_support {

inline sObjID ToObjID(const kit::ObjID& id) {
  return sObjID(sBaseID(id.own.id, id.own.root_id, id.own.sub_id, id.own.type),
                sBaseID(id.parent.id, id.parent.root_id, id.parent.sub_id, id.parent.type));
}

template <typename T>
std::vector<T> RecordsOf(const std::vector<kit::QuerySnapshot>& all, int32_t type) {
  std::vector<T> found;
  for (const kit::QuerySnapshot& q : all) {
    if (q.type != type) continue;
    if (const auto* record = std::any_cast<T>(&q.record)) found.push_back(*record);
  }
  return found;
}

inline size_t CountOf(const std::vector<kit::QuerySnapshot>& all, int32_t type) {
  size_t n = 0;
  for (const kit::QuerySnapshot& q : all) n += q.type == type;
  return n;
}

}  // namespace salvor::testing_support
