/*
 * Tests a queued query against one value; the priority and state tests ask a chained finder only
 * when their own comparison holds.
 */
#include "dispatcher/queue_finders.h"

namespace salvor {

bool IQueueFinder::MatchesNext(xBaseQuery* query) { return next == nullptr || next->Matches(query); }

bool QueuePriorityFinder::Matches(xBaseQuery* query) { return query->priority == value && MatchesNext(query); }

bool QueueFlagFinder::Matches(xBaseQuery* query) { return query->State() == value && MatchesNext(query); }

bool QueueTypeFinder::Matches(xBaseQuery* query) {
  return static_cast<uint64_t>(static_cast<int64_t>(query->type)) == value;
}

// With a value of 5, colors 0 and 5 fail and 7 matches.
bool QueueColorFinder::Matches(xBaseQuery* query) { return query->color != 0 && query->color != value; }

}  // namespace salvor
