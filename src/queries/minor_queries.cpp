#include "queries/minor_queries.h"

#include "abi/query_types.h"
#include "queries/generic_request.h"

namespace salvor {

qBackgroundIndexing::qBackgroundIndexing(const void* posted) : xBaseQuery(query_type::kBackgroundIndexing) {
  name = WString(u"qBackgroundIndexing");
  priority = abi::kPriorityBackground;
  if (posted != nullptr) value = *static_cast<const uint8_t*>(posted);
}

void qBackgroundIndexing::Execute(xEngine* executingEngine) { FinishUnanswered(*this, executingEngine); }

qRequestParams::qRequestParams(const sParamsList* posted) : xBaseQuery(query_type::kRequestParams) {
  if (posted != nullptr) record = *posted;
}

void qRequestParams::Execute(xEngine* executingEngine) { FinishUnanswered(*this, executingEngine); }

qItemsPageReaded::qItemsPageReaded(const sItemPage* posted) : xBaseQuery(query_type::kItemsPageReaded) {
  name = WString(u"qItemsPageReaded");
  SetState(abi::kAnswered);
  if (posted != nullptr) record = *posted;
}

}  // namespace salvor
