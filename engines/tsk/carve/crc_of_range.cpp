/*
 * Computes the zlib CRC-32 of a range in pieces of at most 64 KiB, feeding each result into the
 * next call; a failed read gives no value.
 */
#include "crc_of_range.h"

#include <zlib.h>

#include <algorithm>
#include <vector>

namespace salvor::tsk {

std::optional<uint32_t> CrcOfRange(CarveInput& in, uint64_t from, uint64_t bytes) {
  constexpr size_t kPiece = 1 << 16;
  // A short range gets a buffer of just its size; for zero bytes the loop is skipped and the
  // result is 0.
  std::vector<uint8_t> piece(static_cast<size_t>(std::min<uint64_t>(bytes, kPiece)));
  uLong crc = crc32(0, nullptr, 0);
  for (uint64_t done = 0; done < bytes;) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(bytes - done, kPiece));
    if (!in.Read(from + done, piece.data(), n)) return std::nullopt;
    crc = crc32(crc, piece.data(), static_cast<uInt>(n));
    done += n;
  }
  return static_cast<uint32_t>(crc);
}

}  // namespace salvor::tsk
