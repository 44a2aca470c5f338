#include "queries/object_queries.h"

#include "abi/query_types.h"
#include "queries/generic_request.h"

namespace salvor {

xObjIDQuery::xObjIDQuery(int32_t queryType, const char16_t* className, const sObjID* posted)
    : xBaseQuery(queryType) {
  name = WString(className);
  if (posted != nullptr) record = *posted;
}

void xObjIDQuery::Execute(xEngine* executingEngine) { FinishUnanswered(*this, executingEngine); }

// Kept apart from Describe so that only the folder requests, which call it, show the identifier;
// the paging, hierarchy and closing queries keep the plain base text.
WString xObjIDQuery::DescribeParams() { return xBaseQuery::Describe() + u"\nParams:" + record.ToString(); }

qSubLayer::qSubLayer(const sObjID* posted) : xObjIDQuery(query_type::kSubLayer, u"qSubLayer", posted) { priority = abi::kPriorityRequest; }

WString qSubLayer::Describe() { return DescribeParams(); }

qItems::qItems(const sObjID* posted) : xObjIDQuery(query_type::kItems, u"qItems", posted) {
  priority = abi::kPriorityRequest;
  color = record.id;
}

WString qItems::Describe() { return DescribeParams(); }

qItemsFirstPage::qItemsFirstPage(const sObjID* posted)
    : xObjIDQuery(query_type::kItemsFirstPage, u"qItemsFirstPage", posted) {}
qItemsNextPage::qItemsNextPage(const sObjID* posted)
    : xObjIDQuery(query_type::kItemsNextPage, u"qItemsNextPage", posted) {}
qItemsPrevPage::qItemsPrevPage(const sObjID* posted)
    : xObjIDQuery(query_type::kItemsPrevPage, u"qItemsPrevPage", posted) {}
qItemsLastPage::qItemsLastPage(const sObjID* posted)
    : xObjIDQuery(query_type::kItemsLastPage, u"qItemsLastPage", posted) {}

qNodesReaded::qNodesReaded(const sObjID* posted) : xObjIDQuery(query_type::kNodesReaded, u"qNodesReaded", posted) {
  SetState(abi::kAnswered);
}

qItemsReaded::qItemsReaded(const sObjID* posted) : xObjIDQuery(query_type::kItemsReaded, u"qItemsReaded", posted) {
  SetState(abi::kAnswered);
}

qHierarchy::qHierarchy(const sObjID* posted) : xObjIDQuery(query_type::kHierarchy, u"qHierarchy", posted) {
  priority = abi::kPriorityRequest;
}

}  // namespace salvor
