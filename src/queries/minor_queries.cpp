#include "queries/minor_queries.h"

#include "queries/generic_request.h"

namespace salvor {

qBackgroundIndexing::qBackgroundIndexing(const void* posted) : xBaseQuery(44) {
  name = WString(u"qBackgroundIndexing");
  priority = 0;
  if (posted != nullptr) value = *static_cast<const uint8_t*>(posted);
}

void qBackgroundIndexing::Execute(xEngine* executingEngine) { FinishUnanswered(*this, executingEngine); }

qRequestParams::qRequestParams(const sParamsList* posted) : xBaseQuery(48) {
  if (posted != nullptr) record = *posted;
}

void qRequestParams::Execute(xEngine* executingEngine) { FinishUnanswered(*this, executingEngine); }

qItemsPageReaded::qItemsPageReaded(const sItemPage* posted) : xBaseQuery(71) {
  name = WString(u"qItemsPageReaded");
  SetState(abi::kAnswered);
  if (posted != nullptr) record = *posted;
}

}  // namespace salvor
