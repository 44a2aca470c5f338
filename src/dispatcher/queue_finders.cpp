#include "dispatcher/queue_finders.h"

namespace salvor {

bool IQueueFinder::MatchesNext(xBaseQuery* query) { return next == nullptr || next->Matches(query); }

void IQueueFinder::Narrow(QueueKey& key) {
  if (next != nullptr) next->Narrow(key);
}

void QueuePriorityFinder::Narrow(QueueKey& key) {
  key.priority = static_cast<uint8_t>(value);
  IQueueFinder::Narrow(key);
}

void QueueFlagFinder::Narrow(QueueKey& key) {
  key.state = static_cast<uint8_t>(value);
  IQueueFinder::Narrow(key);
}

// Its next finder is never consulted, so it adds nothing of its chain.
void QueueTypeFinder::Narrow(QueueKey& key) { key.type = static_cast<int32_t>(static_cast<int64_t>(value)); }

bool QueuePriorityFinder::Matches(xBaseQuery* query) { return query->priority == value && MatchesNext(query); }

bool QueueFlagFinder::Matches(xBaseQuery* query) { return query->State() == value && MatchesNext(query); }

bool QueueTypeFinder::Matches(xBaseQuery* query) {
  return static_cast<uint64_t>(static_cast<int64_t>(query->type)) == value;
}

// With a value of 5, colors 0 and 5 fail and 7 matches.
bool QueueColorFinder::Matches(xBaseQuery* query) { return query->color != 0 && query->color != value; }

}  // namespace salvor
