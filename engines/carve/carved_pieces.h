// Where the bytes of a carved file lie in the image: from its start, in one piece, or in
// two when a gap of other clusters lies between them. A save reads it run by run.
#pragma once
#include <algorithm>
#include <cstdint>
#include <string_view>

namespace salvor::carve {

struct CarvedPieces {
  uint64_t start = 0;       // image offset of the file's first byte
  uint64_t firstPiece = 0;  // 0: one piece
  uint64_t gap = 0;

  // The image offset of the file's byte `at`.
  uint64_t ImageOffset(uint64_t at) const { return start + at + (firstPiece != 0 && at >= firstPiece ? gap : 0); }
  // How many of `want` bytes from the file's byte `at` lie in one run of the image.
  uint64_t RunBytes(uint64_t at, uint64_t want) const {
    return firstPiece != 0 && at < firstPiece ? std::min(want, firstPiece - at) : want;
  }
};

// What a save says of a file it put together from two pieces.
inline constexpr std::u16string_view kTwoPiecesNote = u"reassembled from 2 pieces";

}  // namespace salvor::carve
