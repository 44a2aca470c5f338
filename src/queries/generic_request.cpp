/*
 * Finishes requests without an answer and reads posted text records.
 */
#include "queries/generic_request.h"

namespace salvor {

void FinishUnanswered(xBaseQuery& query, xEngine* executingEngine) {
  (void)query.Describe();
  // Must stay last: Finish detaches the thread, after which the dispatcher may free the query.
  query.Finish(executingEngine, abi::kAnswered);
}

WString PostedText(const void* record) {
  return record == nullptr ? WString() : *static_cast<const WString*>(record);
}

}  // namespace salvor
