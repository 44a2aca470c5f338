#include "dispatcher/queue_workers.h"

namespace salvor {

void QueryFree::Apply(xBaseQuery** position) {
  xBaseQuery* query = *position;
  if (query->type == 4) return;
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
