#include "stream_end.h"

#include <algorithm>
#include <vector>

namespace salvor::carve {

std::optional<uint64_t> StreamEnd(CarveInput& in, uint64_t from, uint64_t bound, const Decode& decode) {
  constexpr size_t kPiece = size_t{64} << 10;
  std::vector<uint8_t> piece(kPiece);
  bound = std::min(bound, in.limit());
  int idleCalls = 0;
  for (uint64_t at = from; at <= bound;) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(bound - at, kPiece));
    if (!in.Read(at, piece.data(), n)) return std::nullopt;
    size_t used = 0;
    const DecodeStep step = decode(piece.data(), n, used);
    at += std::min(used, n);
    if (step == DecodeStep::kEnd) return at;
    if (step == DecodeStep::kBad) return std::nullopt;
    // All input given: the decoder may still flush what it holds, but not for ever.
    if (n == 0 && ++idleCalls > 1 << 16) return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace salvor::carve
