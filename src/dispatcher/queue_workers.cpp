/*
 * Ends queued queries in three ways: a conditional move to Done, an unconditional one, and a
 * thread kill.
 */
#include "dispatcher/queue_workers.h"

#include "abi/query_types.h"

namespace salvor {

void QueryFree::Apply(xBaseQuery** position) {
  xBaseQuery* query = *position;
  // Tested before the state, so an internal cancel is left alone even while waiting.
  if (query->type == query_type::kCancelInternal) return;
  switch (query->State()) {
    case abi::kWaiting:
    case abi::kAnswered:
    case abi::kGenerate:
    case abi::kDelivered:
    case abi::kPostponed:
    case abi::kControlAnswered:
      query->SetState(abi::kDone);
      break;
    default:
      break;
  }
}

void QueryExplicitFree::Apply(xBaseQuery** position) { (*position)->SetState(abi::kDone); }

void QueryTerminator::Apply(xBaseQuery** position) { (*position)->KillThread(); }

}  // namespace salvor
