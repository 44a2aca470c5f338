/*
 * Linear lookups over one range per pattern: NoneIn records or widens it, SkipKnown jumps to its
 * end.
 */
#include "search_memo.h"

#include <algorithm>

namespace salvor::carve {

uint64_t SearchMemo::SkipKnown(std::string_view pattern, uint64_t from) const {
  for (const Entry& e : entries_) {
    if (e.pattern == pattern && from >= e.from && from < e.to) return e.to;
  }
  return from;
}

void SearchMemo::NoneIn(std::string_view pattern, uint64_t from, uint64_t to) {
  if (from >= to) return;
  for (Entry& e : entries_) {
    if (e.pattern != pattern) continue;
    // Touching ranges join: [0, 100) then [100, 200) gives [0, 200). Bytes in a gap are unproved,
    // so there the newer range replaces the old.
    if (from <= e.to && to >= e.from) {
      e.from = std::min(e.from, from);
      e.to = std::max(e.to, to);
    } else {
      e.from = from;
      e.to = to;
    }
    return;
  }
  entries_.push_back({std::string(pattern), from, to});
}

}  // namespace salvor::carve
