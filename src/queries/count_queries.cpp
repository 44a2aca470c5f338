/*
 * Passes the identifier on to the base class and appends the count to the text of a finished
 * request.
 */
#include "queries/count_queries.h"

#include "base/wformat.h"

namespace salvor {

xCountQuery::xCountQuery(int32_t queryType, const char16_t* className, const sObjID* posted)
    : xObjIDQuery(queryType, className, posted) {}

WString xCountQuery::DescribeDone() { return WFormat(u"%s\nReturn:\ncount=%d", xBaseQuery::DescribeDone(), count); }

}  // namespace salvor
