// The Unicode-text heuristic used where the system offers no IsTextUnicode.
//
// Bytes are taken as UTF-16 little-endian code units. They count as Unicode text when:
//  - they begin with the byte-order mark FF FE (and FE FF, the reversed mark, says no);
//  - otherwise: the size is even and at least 2, no unit is NUL (a run of NULs at the
//    end, a terminator or padding, is allowed) or a C0 control other than tab, line feed
//    and carriage return,
//    surrogates come in proper pairs, and at least half of the units have a zero high
//    byte and a non-zero low byte (the mark of ASCII-range text in UTF-16LE, which 8-bit
//    text almost never shows), while fewer than a tenth have the reverse (a zero low
//    byte, the mark of big-endian text).
// Text in a non-Latin script without a byte-order mark is therefore not recognised; the
// callers need the test for mostly-Latin names and logs.
#include "platform/text.h"

#include <cstdint>

namespace salvor::os {

bool LooksLikeUtf16Text(const void* data, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  if (bytes == nullptr || size < 2) return false;
  if (bytes[0] == 0xFF && bytes[1] == 0xFE) return true;
  if (bytes[0] == 0xFE && bytes[1] == 0xFF) return false;
  if (size % 2 != 0) return false;
  size_t units = size / 2;
  auto unitAt = [bytes](size_t i) { return static_cast<uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8)); };
  while (units > 0 && unitAt(units - 1) == 0) --units;  // a terminator or padding
  if (units == 0) return false;
  size_t asciiLike = 0, reversed = 0;
  for (size_t i = 0; i < units; ++i) {
    const uint16_t u = unitAt(i);
    if (u < 0x20 && u != '\t' && u != '\n' && u != '\r') return false;
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (i + 1 >= units || unitAt(i + 1) < 0xDC00 || unitAt(i + 1) > 0xDFFF) return false;
      ++i;
      continue;
    }
    if (u >= 0xDC00 && u <= 0xDFFF) return false;
    if ((u >> 8) == 0) ++asciiLike;
    if ((u & 0xFF) == 0) ++reversed;
  }
  return asciiLike * 2 >= units && reversed * 10 < units;
}

}  // namespace salvor::os
