/*
 * Chains the CRC over pieces of up to 64 KiB, each starting from the result of the one before.
 */
#include "crc_of_range.h"

#include <algorithm>
#include <vector>

#include "shared/crc32.h"

namespace salvor::carve {

// An empty range reads nothing and gives 0.
std::optional<uint32_t> CrcOfRange(CarveInput& in, uint64_t from, uint64_t bytes) {
  constexpr size_t kPiece = 1 << 16;
  // Sized to the range when that is shorter than a piece.
  std::vector<uint8_t> piece(static_cast<size_t>(std::min<uint64_t>(bytes, kPiece)));
  uint32_t crc = 0;
  for (uint64_t done = 0; done < bytes;) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(bytes - done, kPiece));
    if (!in.Read(from + done, piece.data(), n)) return std::nullopt;
    crc = engine::Crc32(piece.data(), n, crc);
    done += n;
  }
  return crc;
}

}  // namespace salvor::carve
