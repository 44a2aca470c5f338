/*
 * Reads bytes, integers and patterns from a bounded input for the carvers. The typed readers, the
 * text comparison and the pattern search all go through Read, which checks the range against
 * limit_ before ReadWithin fetches anything. A read that fails or leaves the range comes back as
 * false or an empty optional.
 */
#include "carve_input.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace salvor::tsk {

bool CarveInput::Read(uint64_t offset, void* out, size_t length) {
  // The length is compared with the room left, not added to the offset, so a huge offset or length
  // cannot wrap past the check. With a limit of 100, offset 98 and length 4 fails because 4 > 2.
  if (offset > limit_ || length > limit_ - offset) return false;
  return length == 0 || ReadWithin(offset, out, length);
}

std::optional<uint8_t> CarveInput::U8(uint64_t offset) {
  uint8_t b;
  if (!Read(offset, &b, 1)) return std::nullopt;
  return b;
}

namespace {
template <size_t N>
std::optional<uint64_t> Number(CarveInput& in, uint64_t offset, bool bigEndian) {
  uint8_t b[N];
  if (!in.Read(offset, b, N)) return std::nullopt;
  uint64_t v = 0;
  // Widening to 64 bits before the shift keeps the top byte of an eight-byte number. Bytes 12 34
  // (hex) give 0x1234 big-endian and 0x3412 little-endian.
  for (size_t i = 0; i < N; ++i) v |= uint64_t{b[i]} << (8 * (bigEndian ? N - 1 - i : i));
  return v;
}
}  // namespace

std::optional<uint16_t> CarveInput::U16LE(uint64_t offset) {
  const auto v = Number<2>(*this, offset, false);
  return v ? std::optional<uint16_t>(static_cast<uint16_t>(*v)) : std::nullopt;
}
std::optional<uint16_t> CarveInput::U16BE(uint64_t offset) {
  const auto v = Number<2>(*this, offset, true);
  return v ? std::optional<uint16_t>(static_cast<uint16_t>(*v)) : std::nullopt;
}
std::optional<uint32_t> CarveInput::U32LE(uint64_t offset) {
  const auto v = Number<4>(*this, offset, false);
  return v ? std::optional<uint32_t>(static_cast<uint32_t>(*v)) : std::nullopt;
}
std::optional<uint32_t> CarveInput::U32BE(uint64_t offset) {
  const auto v = Number<4>(*this, offset, true);
  return v ? std::optional<uint32_t>(static_cast<uint32_t>(*v)) : std::nullopt;
}
std::optional<uint64_t> CarveInput::U64BE(uint64_t offset) { return Number<8>(*this, offset, true); }

bool CarveInput::Matches(uint64_t offset, std::string_view text) {
  char b[32];
  // Text above 32 bytes does not fit the buffer and counts as no match.
  if (text.size() > sizeof b || !Read(offset, b, text.size())) return false;
  return std::memcmp(b, text.data(), text.size()) == 0;
}

std::optional<uint64_t> CarveInput::Find(uint64_t from, uint64_t before, std::string_view pattern) {
  constexpr size_t kChunk = 1 << 16;
  before = std::min(before, limit_);
  // from < before is tested first, so the subtraction after it cannot wrap.
  if (pattern.empty() || from >= before || before - from < pattern.size()) return std::nullopt;
  std::vector<char> chunk(kChunk + pattern.size());
  // Each chunk starts where the last one's final partial match could begin.
  for (uint64_t at = from; at + pattern.size() <= before;) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(before - at, chunk.size()));
    if (want < pattern.size() || !Read(at, chunk.data(), want)) return std::nullopt;
    if (const void* hit = memmem(chunk.data(), want, pattern.data(), pattern.size())) {
      return at + static_cast<uint64_t>(static_cast<const char*>(hit) - chunk.data());
    }
    // Steps back by one byte less than the pattern: with 4 bytes and a full chunk of 65540, the
    // next starts 65537 further on and rereads 3 bytes.
    at += want - pattern.size() + 1;
  }
  return std::nullopt;
}

bool MemoryCarveInput::ReadWithin(uint64_t offset, void* out, size_t length) {
  std::memcpy(out, data_ + offset, length);
  return true;
}

}  // namespace salvor::tsk
