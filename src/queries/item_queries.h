// One item of a folder (25, 26): qItem carries the item's description (the answer);
// xItemQuery, the plug-in's, adds the identifier of the requested item after it.
#pragma once
#include "queries/base_query.h"
#include "records/s_item_info.h"
#include "records/s_obj_id.h"

namespace salvor {

class qItem : public xBaseQuery {
 public:
  // The description starts as the requested item's identifier; 25 tags the query with
  // the parent folder's id, 26 leaves it untagged.
  qItem(int32_t queryType, const sObjID* posted);
  void Destroy(bool freeMemory) override { DestroyQueryAs(this, freeMemory); }
  void Execute(xEngine* executingEngine) override;
  WString Describe() override;

  sItemInfo record;
};

SALVOR_QUERY_FIELD_AT(qItem, record, abi::kSubclassDataOffset)

// Defined with its handler (handlers/), which alone makes one.
class xItemQuery : public qItem {
 public:
  xItemQuery(int32_t queryType, const sObjID* posted);
  void Destroy(bool freeMemory) override { DestroyQueryAs(this, freeMemory); }
  // Answered by the browse handlers (handlers/).
  void Execute(xEngine* executingEngine) override;

  sObjID requested;
};

}  // namespace salvor
