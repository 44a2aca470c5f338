// The requests and messages whose record is one object identifier: the folder requests
// (17, 20), the paging requests (38, 39, 40, 45), the hierarchy request (41) and the
// closing messages (67, 68); with the plug-in's folder requests.
#pragma once
#include <vector>

#include "queries/base_query.h"
#include "records/record_array.h"
#include "records/s_obj_id.h"

namespace salvor {

// The common part: the identifier at the start of the subclass data.
class xObjIDQuery : public xBaseQuery {
 public:
  xObjIDQuery(int32_t queryType, const char16_t* className, const sObjID* posted);
  void Destroy(bool freeMemory) override { DestroyQueryAs(this, freeMemory); }
  // A request without a handler of its own is handed back unchanged.
  void Execute(xEngine* executingEngine) override;

  sObjID record;

 protected:
  // The base text followed by "\nParams:" and the identifier's text.
  WString DescribeParams();
};

// The folder requests add the identifier to their trace text.
class qSubLayer : public xObjIDQuery {  // 17, priority 3
 public:
  explicit qSubLayer(const sObjID* posted);
  void Destroy(bool freeMemory) override { DestroyQueryAs(this, freeMemory); }
  WString Describe() override;
};

class qItems : public xObjIDQuery {  // 20, priority 3, tagged with the folder's id
 public:
  explicit qItems(const sObjID* posted);
  void Destroy(bool freeMemory) override { DestroyQueryAs(this, freeMemory); }
  WString Describe() override;
};

SALVOR_QUERY_FIELD_AT(xObjIDQuery, record, abi::kSubclassDataOffset)

#define SALVOR_OBJID_QUERY(Class)                                                 \
  class Class : public xObjIDQuery {                                              \
   public:                                                                        \
    explicit Class(const sObjID* posted);                                         \
    void Destroy(bool freeMemory) override { DestroyQueryAs(this, freeMemory); } \
  };

SALVOR_OBJID_QUERY(qItemsFirstPage)   // 38
SALVOR_OBJID_QUERY(qItemsNextPage)    // 39
SALVOR_OBJID_QUERY(qItemsPrevPage)    // 40
SALVOR_OBJID_QUERY(qItemsLastPage)    // 45
SALVOR_OBJID_QUERY(qNodesReaded)      // 67, to the host
SALVOR_OBJID_QUERY(qItemsReaded)      // 68, to the host
#undef SALVOR_OBJID_QUERY

// 41: the identifier, then two answer fields this plug-in never fills.
class qHierarchy : public xObjIDQuery {
 public:
  explicit qHierarchy(const sObjID* posted);
  void Destroy(bool freeMemory) override { DestroyQueryAs(this, freeMemory); }

  WString text;
  RecordArray<sObjID> list;
};

class xSubFoldersQuery : public qSubLayer {
 public:
  using qSubLayer::qSubLayer;
  void Destroy(bool freeMemory) override { DestroyQueryAs(this, freeMemory); }
  // Answered by the browse handlers (handlers/).
  void Execute(xEngine* executingEngine) override;
};

class xGetItemsQuery : public qItems {
 public:
  using qItems::qItems;
  void Destroy(bool freeMemory) override { DestroyQueryAs(this, freeMemory); }
  // Answered by the browse handlers (handlers/).
  void Execute(xEngine* executingEngine) override;
};

}  // namespace salvor
