#include "tree/order_list.h"

#include <new>

namespace salvor {
namespace {
constexpr unsigned kUniverseBits = 62;
constexpr uint64_t kUniverse = uint64_t(1) << kUniverseBits;  // the tail's label

// A range of 2^i labels may hold at most (2/T)^i tokens, T = 1.5, before it is
// spread; beyond i = 62 the whole universe is full (tens of millions of tokens).
double Capacity(unsigned bits) {
  double c = 1.0;
  for (unsigned i = 0; i < bits; ++i) c *= 4.0 / 3.0;
  return c;
}
}  // namespace

void OrderList::Init(OrderToken* head, OrderToken* tail) {
  head->prev = nullptr;
  head->next = tail;
  head->label = 0;
  tail->prev = head;
  tail->next = nullptr;
  tail->label = kUniverse;
}

void OrderList::InsertAfter(OrderToken* after, OrderToken* token) {
  if (after->next->label - after->label < 2) Spread(after);
  OrderToken* next = after->next;
  token->label = after->label + (next->label - after->label) / 2;
  token->prev = after;
  token->next = next;
  next->prev = token;
  after->next = token;
}

void OrderList::Unlink(OrderToken* token) {
  token->prev->next = token->next;
  token->next->prev = token->prev;
  token->prev = token->next = nullptr;
}

void OrderList::Spread(OrderToken* around) {
  OrderToken* first = around;
  OrderToken* last = around;
  uint64_t count = 1;
  for (unsigned bits = 1; bits <= kUniverseBits; ++bits) {
    const uint64_t range = uint64_t(1) << bits;
    const uint64_t base = around->label & ~(range - 1);
    while (first->prev != nullptr && first->prev->label >= base) {
      first = first->prev;
      ++count;
    }
    while (last->next->label < base + range) {  // the tail (2^62) is never inside
      last = last->next;
      ++count;
    }
    if (static_cast<double>(count) <= Capacity(bits)) {
      // Even spacing keeps a gap of at least range / count >= 2 on either side.
      const uint64_t gap = range / count;
      uint64_t label = base;
      for (OrderToken* t = first;; t = t->next) {
        t->label = label;  // the head, when inside, is first and keeps 0 (= base)
        label += gap;
        if (t == last) break;
      }
      return;
    }
  }
  throw std::bad_alloc();  // more tokens than the label universe can order
}

}  // namespace salvor
