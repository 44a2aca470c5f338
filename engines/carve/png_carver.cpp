// PNG: the chunks from the signature, each with its CRC checked, to IEND; the first
// chunk is a 13-byte IHDR. A PNG whose chunks fail after the header may lie in two pieces.
#include "carvers.h"
#include "crc_of_range.h"
#include "two_piece_search.h"

namespace salvor::carve {
namespace {

constexpr uint64_t kMaxPng = uint64_t{256} << 20;
constexpr uint32_t kMaxChunkLength = 0x7FFFFFFF;  // the format's own bound

bool IsChunkType(const uint8_t* t) {
  for (int i = 0; i < 4; ++i) {
    const bool letter = (t[i] >= 'A' && t[i] <= 'Z') || (t[i] >= 'a' && t[i] <= 'z');
    if (!letter) return false;
  }
  return true;
}

bool IsType(const uint8_t* t, const char* name) { return std::string_view(reinterpret_cast<const char*>(t), 4) == name; }

// The chunks from `pos` (past the IHDR when `first` is false) to IEND's end.
std::optional<uint64_t> ChunksEnd(CarveInput& in, uint64_t pos, bool first) {
  const uint64_t bound = std::min(in.limit(), kMaxPng);
  while (pos + 12 <= bound) {
    const std::optional<uint32_t> length = in.U32BE(pos);
    uint8_t type[4];
    if (!length || *length > kMaxChunkLength || !in.Read(pos + 4, type, 4) || !IsChunkType(type)) return std::nullopt;
    const uint64_t end = pos + 12 + *length;
    if (end > kMaxPng || !in.Within(end)) return std::nullopt;
    if (first && (!IsType(type, "IHDR") || *length != 13)) return std::nullopt;
    // A chunk is followed by another until IEND: a look at the next one's type is cheaper
    // than the CRC, and turns away most wrong places of a second piece.
    uint8_t next[4];
    if (!IsType(type, "IEND") && (!in.Read(end + 4, next, 4) || !IsChunkType(next))) return std::nullopt;
    if (CrcOfRange(in, pos + 4, 4 + uint64_t{*length}) != in.U32BE(pos + 8 + *length)) return std::nullopt;
    if (IsType(type, "IEND")) return end;
    first = false;
    pos = end;
    in.Validated(pos);
  }
  (void)in.Within(pos + 12);
  return std::nullopt;
}

}  // namespace

std::optional<CarvedFile> CarvePng(CarveInput& in) {
  CarvedFile file;
  file.extension = "png";
  if (const std::optional<uint64_t> end = ChunksEnd(in, 8, true)) {
    file.length = *end;
    return file;
  }
  // The chunks that held end where the file's second piece may begin.
  const uint64_t resumeAt = in.validated();
  return SearchSecondPiece(in, [&](CarveInput& two, uint64_t) -> std::optional<CarvedFile> {
    const std::optional<uint64_t> end = ChunksEnd(two, resumeAt, false);
    if (!end) return std::nullopt;
    file.length = *end;
    return file;
  });
}

}  // namespace salvor::carve
