#include "queries/object_queries.h"

#include "queries/generic_request.h"

namespace salvor {

xObjIDQuery::xObjIDQuery(int32_t queryType, const char16_t* className, const sObjID* posted)
    : xBaseQuery(queryType) {
  name = WString(className);
  if (posted != nullptr) record = *posted;
}

void xObjIDQuery::Execute(xEngine* executingEngine) { FinishUnanswered(*this, executingEngine); }

WString xObjIDQuery::DescribeParams() { return xBaseQuery::Describe() + u"\nParams:" + record.ToString(); }

qSubLayer::qSubLayer(const sObjID* posted) : xObjIDQuery(17, u"qSubLayer", posted) { priority = 3; }

WString qSubLayer::Describe() { return DescribeParams(); }

qItems::qItems(const sObjID* posted) : xObjIDQuery(20, u"qItems", posted) {
  priority = 3;
  color = record.id;
}

WString qItems::Describe() { return DescribeParams(); }

qItemsFirstPage::qItemsFirstPage(const sObjID* posted) : xObjIDQuery(38, u"qItemsFirstPage", posted) {}
qItemsNextPage::qItemsNextPage(const sObjID* posted) : xObjIDQuery(39, u"qItemsNextPage", posted) {}
qItemsPrevPage::qItemsPrevPage(const sObjID* posted) : xObjIDQuery(40, u"qItemsPrevPage", posted) {}
qItemsLastPage::qItemsLastPage(const sObjID* posted) : xObjIDQuery(45, u"qItemsLastPage", posted) {}

qNodesReaded::qNodesReaded(const sObjID* posted) : xObjIDQuery(67, u"qNodesReaded", posted) {
  SetState(abi::kAnswered);
}

qItemsReaded::qItemsReaded(const sObjID* posted) : xObjIDQuery(68, u"qItemsReaded", posted) {
  SetState(abi::kAnswered);
}

qHierarchy::qHierarchy(const sObjID* posted) : xObjIDQuery(41, u"qHierarchy", posted) { priority = 3; }

}  // namespace salvor
