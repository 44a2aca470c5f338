/*
 * Copies the posted recovery record into a request that finishes unanswered here; the recovery
 * itself is left to the derived xRecoverQuery.
 */
#include "queries/recover_queries.h"

#include "abi/query_types.h"
#include "queries/generic_request.h"

namespace salvor {

qRecover::qRecover(const sRecover* posted) : xBaseQuery(query_type::kRecover) {
  name = WString(u"qRecover");
  if (posted != nullptr) record = *posted;
}

void qRecover::Execute(xEngine* executingEngine) { FinishUnanswered(*this, executingEngine); }

WString qRecover::Describe() { return xBaseQuery::Describe() + u"\nParams:" + record.ToString(); }

}  // namespace salvor
