#include "queries/data_queries.h"

#include "abi/query_types.h"

namespace salvor {

xDataQuery::xDataQuery(int32_t queryType, const char16_t* className, const sObjID* posted)
    : xObjIDQuery(queryType, className, posted) {}

WString xDataQuery::DescribeDone() {
  return xBaseQuery::DescribeDone() + u"\nReturn\nObject:\n" + record.ToString() + u"\n" + answer.ToString();
}

WString qDataNode::Describe() { return xBaseQuery::Describe() + u"\nObject:" + record.ToString(); }

qDataItem::qDataItem(int32_t queryType, const sObjID* posted) : xDataQuery(queryType, u"qDataItem", posted) {
  if (queryType == query_type::kDataItem) priority = abi::kPriorityRequest;
}

WString qDataItem::Describe() { return xBaseQuery::Describe() + u"\nReturn\nObject:\n" + record.ToString(); }

}  // namespace salvor
