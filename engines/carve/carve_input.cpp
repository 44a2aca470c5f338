/*
 * Gives carvers bounded access to a candidate's bytes. Reads go through Read, which checks the
 * limit, lets the subclass's ReadWithin fetch the bytes and then notes how far reading got; the
 * number readers and Matches are thin layers over it. FindEither searches in growing chunks, and
 * Find is the same search with one pattern given twice. When a memo is set, a search starts past
 * what is already proved empty and adds what it proves itself, with offsets shifted by memoBase_.
 */
#include "carve_input.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace salvor::carve {

bool CarveInput::Read(uint64_t offset, void* out, size_t length) {
  // Subtracting from the limit, instead of adding to the offset, keeps huge values from wrapping
  // round: with a limit of 100 and an offset of 90, a length of 10 passes and 11 fails.
  if (offset > limit_ || length > limit_ - offset) {
    stoppedAtLimit_ = true;
    return false;
  }
  // An empty read succeeds anywhere up to and including the limit without reaching the subclass.
  if (length != 0 && !ReadWithin(offset, out, length)) return false;
  reached_ = std::max(reached_, offset + length);
  return true;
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
  // The bytes 12 34 (hex) give 0x1234 in big-endian order and 0x3412 in little-endian.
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
std::optional<uint64_t> CarveInput::U64LE(uint64_t offset) { return Number<8>(*this, offset, false); }

bool CarveInput::Matches(uint64_t offset, std::string_view text) {
  char b[32];
  // A text longer than the 32-byte buffer never matches.
  if (text.size() > sizeof b || !Read(offset, b, text.size())) return false;
  return std::memcmp(b, text.data(), text.size()) == 0;
}

namespace {
constexpr size_t kFirstChunk = size_t{4} << 10;
constexpr size_t kLastChunk = size_t{64} << 10;

struct Found {
  const char* at;
  int which;
};

// The first place in `data` where either pattern starts. Patterns that share their first
// byte ("%%EOF" and "%PDF-") are found in one pass that stops only at that byte; others
// take one pass each.
Found FirstOfEither(const char* data, size_t size, std::string_view first, std::string_view second) {
  const auto fits = [&](const char* at, std::string_view p) {
    return static_cast<size_t>(data + size - at) >= p.size() && std::memcmp(at, p.data(), p.size()) == 0;
  };
  // Looks at first[0] and second[0], so neither pattern may be empty; FindEither returns before
  // this when one is.
  if (first[0] == second[0] && first != second) {
    for (const char* at = data; (at = static_cast<const char*>(std::memchr(at, first[0], size - (at - data)))) != nullptr;
         ++at) {
      if (fits(at, first)) return {at, 0};
      if (fits(at, second)) return {at, 1};
    }
    return {nullptr, 0};
  }
  // Standard C++ rather than memmem, which Windows' C library lacks.
  const std::string_view bytes(data, size);
  const auto at = [&](std::string_view p) {
    const size_t i = bytes.find(p);
    return i == std::string_view::npos ? nullptr : data + i;
  };
  const char* a = at(first);
  const char* b = first == second ? nullptr : at(second);
  // When both start at the same place, the first pattern wins, as in the shared-byte pass above.
  if (a != nullptr && (b == nullptr || a <= b)) return {a, 0};
  return {b, 1};
}

}  // namespace

uint64_t CarveInput::SearchStart(std::string_view pattern, uint64_t from) const {
  if (memo_ == nullptr) return from;
  // The max keeps a search from starting before the place it was asked to.
  return std::max(from, memo_->SkipKnown(pattern, memoBase_ + from) - memoBase_);
}

void CarveInput::Searched(std::string_view pattern, uint64_t from, uint64_t until) {
  if (memo_ != nullptr) memo_->NoneIn(pattern, memoBase_ + from, memoBase_ + until);
}

std::optional<uint64_t> CarveInput::Find(uint64_t from, uint64_t before, std::string_view pattern) {
  const std::optional<Hit> hit = FindEither(from, before, pattern, pattern);
  if (!hit) return std::nullopt;
  return hit->offset;
}

std::optional<CarveInput::Hit> CarveInput::FindEither(uint64_t from, uint64_t before, std::string_view first,
                                                      std::string_view second) {
  const size_t longest = std::max(first.size(), second.size());
  const size_t shortest = std::min(first.size(), second.size());
  // Clipping here keeps the chunk reads inside the limit, so a search that runs to the end does
  // not set stoppedAtLimit_.
  before = std::min(before, limit_);
  if (shortest == 0) return std::nullopt;
  // The earlier of the two starts is taken, because a stretch proved empty of one pattern may
  // still hold the other.
  const uint64_t start = std::max(from, std::min(SearchStart(first, from), SearchStart(second, from)));
  std::vector<char> chunk;
  size_t chunkSize = kFirstChunk;
  for (uint64_t at = start; at < before && before - at >= shortest;) {
    chunk.resize(chunkSize + longest);
    const size_t want = static_cast<size_t>(std::min<uint64_t>(before - at, chunk.size()));
    if (!Read(at, chunk.data(), want)) return std::nullopt;  // proves nothing
    if (const Found found = FirstOfEither(chunk.data(), want, first, second); found.at != nullptr) {
      const uint64_t hit = at + static_cast<uint64_t>(found.at - chunk.data());
      // No place before the hit starts either pattern, so the proof holds for both, whichever was
      // found.
      Searched(first, start, hit);
      Searched(second, start, hit);
      return Hit{hit, found.which};
    }
    if (at + want >= before) break;
    // Steps back over the last longest - 1 bytes so that a pattern across the chunk's edge is seen
    // whole. With a 5-byte pattern the first chunk is 4101 bytes and the step 4097, so 4 bytes are
    // read twice.
    at += want - longest + 1;
    chunkSize = std::min(chunkSize * 2, kLastChunk);
  }
  // Nothing starts where a whole pattern would still fit.
  Searched(first, start, before >= first.size() ? before - first.size() + 1 : start);
  // For a 5-byte pattern and `before` at 100, the last possible start is 95, so the proof ends at
  // 96.
  Searched(second, start, before >= second.size() ? before - second.size() + 1 : start);
  return std::nullopt;
}

bool MemoryCarveInput::ReadWithin(uint64_t offset, void* out, size_t length) {
  std::memcpy(out, data_ + offset, length);
  return true;
}

}  // namespace salvor::carve
