#include "queries/item_queries.h"

#include "abi/query_types.h"
#include "queries/generic_request.h"

namespace salvor {

namespace {

// Type, priority, state and tag of an item request.
void SetUpItemRequest(xBaseQuery& query, int32_t queryType, const sObjID& item) {
  query.type = queryType;
  query.name = WString(u"qItem");
  query.priority = abi::kPriorityRequest;
  query.SetState(abi::kWaiting);
  query.color = queryType == query_type::kItem ? item.parent.id : 0;
}

}  // namespace

qItem::qItem(int32_t queryType, const sObjID* posted) {
  const sObjID item = posted != nullptr ? *posted : sObjID();
  // Assigns only the identifier part of the description; the other fields keep their defaults.
  static_cast<sObjID&>(record.info) = item;
  SetUpItemRequest(*this, queryType, item);
}

void qItem::Execute(xEngine* executingEngine) { FinishUnanswered(*this, executingEngine); }

WString qItem::Describe() { return xBaseQuery::Describe() + u"\nParams:" + record.ToString(); }

}  // namespace salvor
