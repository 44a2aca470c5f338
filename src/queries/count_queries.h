// The count requests (18 sub-folders, 21 items): an identifier, then the answer count.
#pragma once
#include <cstdint>

#include "abi/query_types.h"
#include "queries/object_queries.h"

namespace salvor {

// Base of both count requests. The classes below add no fields, so the count keeps one offset for
// them all.
class xCountQuery : public xObjIDQuery {
 public:
  xCountQuery(int32_t queryType, const char16_t* className, const sObjID* posted);
  // The base destructor is not virtual, so a class that left this out would be destroyed as its
  // parent type.
  void Destroy(bool freeMemory) override { DestroyQueryAs(this, freeMemory); }
  WString Describe() override { return DescribeParams(); }
  WString DescribeDone() override;

  // Stays 0 until an answer is stored.
  int32_t count = 0;
};

// The count must directly follow the identifier record; a field placed between them stops the
// build here.
SALVOR_QUERY_FIELD_AT(xCountQuery, count, abi::kSubclassDataOffset + abi::kObjIDRecordBytes)

class qSubCnt : public xCountQuery {
 public:
  explicit qSubCnt(const sObjID* posted) : xCountQuery(query_type::kSubCnt, u"qSubCnt", posted) {}
  void Destroy(bool freeMemory) override { DestroyQueryAs(this, freeMemory); }
};

class qItemsCnt : public xCountQuery {
 public:
  explicit qItemsCnt(const sObjID* posted) : xCountQuery(query_type::kItemsCnt, u"qItemsCnt", posted) {}
  void Destroy(bool freeMemory) override { DestroyQueryAs(this, freeMemory); }
};

// Adds behaviour but no data: the inherited constructor still passes on the type and name of
// qSubCnt.
class xFoldersCountQuery : public qSubCnt {
 public:
  using qSubCnt::qSubCnt;
  void Destroy(bool freeMemory) override { DestroyQueryAs(this, freeMemory); }
  // Answered by the browse handlers (handlers/).
  void Execute(xEngine* executingEngine) override;
};

// The same arrangement for the item count, with the type and name of qItemsCnt.
class xGetItemsCountQuery : public qItemsCnt {
 public:
  using qItemsCnt::qItemsCnt;
  void Destroy(bool freeMemory) override { DestroyQueryAs(this, freeMemory); }
  // Answered by the browse handlers (handlers/).
  void Execute(xEngine* executingEngine) override;
};

}  // namespace salvor
