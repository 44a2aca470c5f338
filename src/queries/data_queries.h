// The properties (22) and preview (23, 27) requests: an identifier, then the answer.
#pragma once
#include "abi/query_types.h"
#include "queries/object_queries.h"
#include "records/s_data_info.h"

namespace salvor {

// Holds the question and the answer in one object: the inherited identifier record, then the data
// block behind it. The derived classes vary the type, the text and Execute, not the layout.
class xDataQuery : public xObjIDQuery {
 public:
  xDataQuery(int32_t queryType, const char16_t* className, const sObjID* posted);
  void Destroy(bool freeMemory) override { DestroyQueryAs(this, freeMemory); }
  WString DescribeDone() override;

  // Default-constructed with the query, so it can be described before an answer is stored.
  sDataInfo answer;
};

// Ties the answer to the end of the identifier record; a change in that record's size must be
// matched in the constant.
SALVOR_QUERY_FIELD_AT(xDataQuery, answer, abi::kSubclassDataOffset + abi::kObjIDRecordBytes)

class qDataNode : public xDataQuery {
 public:
  explicit qDataNode(const sObjID* posted) : xDataQuery(query_type::kDataNode, u"qDataNode", posted) {}
  void Destroy(bool freeMemory) override { DestroyQueryAs(this, freeMemory); }
  WString Describe() override;
};

class qDataItem : public xDataQuery {
 public:
  // 23 (priority 3) or 27.
  qDataItem(int32_t queryType, const sObjID* posted);
  void Destroy(bool freeMemory) override { DestroyQueryAs(this, freeMemory); }
  WString Describe() override;
};

// Inherits the constructor, so it passes on the type and name of qDataNode.
class xBakInfo : public qDataNode {
 public:
  using qDataNode::qDataNode;
  void Destroy(bool freeMemory) override { DestroyQueryAs(this, freeMemory); }
  // Answered by the browse handlers (handlers/).
  void Execute(xEngine* executingEngine) override;
};

// The inherited constructor takes the query type, so this one class serves both preview types.
class xItemDataQuery : public qDataItem {
 public:
  using qDataItem::qDataItem;
  void Destroy(bool freeMemory) override { DestroyQueryAs(this, freeMemory); }
  // Answered by the browse handlers (handlers/).
  void Execute(xEngine* executingEngine) override;
};

}  // namespace salvor
