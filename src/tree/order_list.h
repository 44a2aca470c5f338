// Tree order as labels: every node owns two tokens (where its subtree begins and
// where it ends; the end is linked only once the subtree has something in it) in one
// linked list, and each token carries a number that grows along the list. Comparing two numbers tells which node comes first in pre-order,
// and begin < x < end tells that x lies inside a subtree, both without a walk.
//
// Labels are kept in order by the list-labelling scheme of Bender et al. ("Two
// simplified algorithms for maintaining order in a list"): a new token takes the
// middle of its neighbours' gap; when there is none, the smallest aligned range
// around it that is sparse enough is spread out evenly. That costs O(log n)
// amortised per insertion, even when a hostile source inserts at one spot forever.
#pragma once
#include <cstdint>

namespace salvor {

struct OrderToken {
  OrderToken* prev = nullptr;
  OrderToken* next = nullptr;
  uint64_t label = 0;
};

class OrderList {
 public:
  // Links `head` and `tail` as the two ends of an empty list; they never move.
  static void Init(OrderToken* head, OrderToken* tail);
  // Links `token` right after `after` (which is never the tail).
  static void InsertAfter(OrderToken* after, OrderToken* token);
  // Takes a token out again (only a node that failed to be linked is ever taken out).
  static void Unlink(OrderToken* token);

 private:
  static void Spread(OrderToken* around);
};

}  // namespace salvor
