/*
 * Puts into words how much of a volume lies past its image's end.
 */
#include "shared/cut_short.h"

#include <cstdio>

#include "platform/utf8.h"

namespace salvor::engine {
namespace {

std::u16string MiB(uint64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(bytes) / (1 << 20));
  return Utf8ToUtf16(text);
}

}  // namespace

std::optional<std::u16string> CutShort(uint64_t imageSize, uint64_t offset, uint64_t length) {
  if (length == 0 || offset >= imageSize || offset + length <= imageSize) return std::nullopt;
  // A 4 MiB volume at 1 MiB in a 3 MiB image misses 2097152 bytes, told as 2.0 MiB; the exact
  // count matters when a small gap rounds to 0.0.
  const uint64_t missing = offset + length - imageSize;
  return u"the image ends " + MiB(missing) + u" before its end (" + Utf8ToUtf16(std::to_string(missing)) + u" of " +
         Utf8ToUtf16(std::to_string(length)) + u" bytes missing)";
}

}  // namespace salvor::engine
