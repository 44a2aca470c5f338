/*
 * Cuts the taken ranges out of an ordered list in one forward sweep, keeping what is left on
 * either side of each cut.
 */
#include "byte_ranges.h"

#include <algorithm>

namespace salvor::carve {

std::vector<ByteRange> Subtract(const std::vector<ByteRange>& from, std::vector<ByteRange> taken) {
  std::sort(taken.begin(), taken.end(), [](const ByteRange& a, const ByteRange& b) { return a.begin < b.begin; });
  std::vector<ByteRange> left;
  size_t t = 0;
  for (ByteRange r : from) {
    while (t < taken.size() && taken[t].end <= r.begin) ++t;
    for (size_t k = t; k < taken.size() && taken[k].begin < r.end && r.begin < r.end; ++k) {
      if (taken[k].begin > r.begin) left.push_back({r.begin, taken[k].begin});
      // With 0-100 minus 20-50 and 30-40, the max holds r.begin at 50 when the nested range comes
      // up.
      r.begin = std::max(r.begin, taken[k].end);
    }
    if (r.begin < r.end) left.push_back(r);
  }
  return left;
}

}  // namespace salvor::carve
