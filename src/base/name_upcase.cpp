#include "base/name_upcase.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace salvor {
namespace {

// Code points first..last, every `step`-th of them, map to themselves plus `delta`.
// Made from Unicode 14's simple upper-case mappings (those to one BMP unit).
struct UpcaseRun {
  char16_t first, last;
  uint8_t step;
  int32_t delta;
};

constexpr UpcaseRun kRuns[] = {
#include "base/name_upcase_runs.inc"
};

}  // namespace

char16_t UpcaseUnit(char16_t c) {
  if (c < 0x61) return c;
  // The last run starting at or before c.
  const auto after = std::upper_bound(std::begin(kRuns), std::end(kRuns), c,
                                      [](char16_t unit, const UpcaseRun& run) { return unit < run.first; });
  if (after == std::begin(kRuns)) return c;
  const UpcaseRun& run = *std::prev(after);
  if (c > run.last || (c - run.first) % run.step != 0) return c;
  return static_cast<char16_t>(c + run.delta);
}

std::u16string UpcasedName(std::u16string_view name) {
  std::u16string out(name);
  for (char16_t& c : out) c = UpcaseUnit(c);
  return out;
}

}  // namespace salvor
