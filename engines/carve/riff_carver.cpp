// RIFF (WAV, AVI, WebP): the length the RIFF header gives, with the chunks inside it
// walked to exactly that end. A WAV needs a sound "fmt " and a "data" chunk, an AVI its
// "hdrl" and "movi" lists, a WebP an image chunk ("VP8 ", "VP8L" or "VP8X") first.
#include "carvers.h"

namespace salvor::carve {
namespace {

bool IsChunkId(CarveInput& in, uint64_t at) {
  uint8_t id[4];
  if (!in.Read(at, id, 4)) return false;
  for (uint8_t c : id) {
    if (c < 0x20 || c > 0x7E) return false;
  }
  return true;
}

}  // namespace

std::optional<CarvedFile> CarveRiff(CarveInput& in) {
  const std::optional<uint32_t> size = in.U32LE(4);
  if (!size || *size < 4) return std::nullopt;
  const uint64_t length = 8 + uint64_t{*size};
  if (length > in.limit()) return std::nullopt;
  const bool wave = in.Matches(8, "WAVE"), webp = in.Matches(8, "WEBP");
  if (webp && !(in.Matches(12, "VP8 ") || in.Matches(12, "VP8L") || in.Matches(12, "VP8X"))) return std::nullopt;
  bool format = false, data = false, header = false, movie = false;
  uint64_t pos = 12;
  while (pos + 8 <= length) {
    const std::optional<uint32_t> chunk = in.U32LE(pos + 4);
    if (!chunk || !IsChunkId(in, pos)) return std::nullopt;
    if (wave && in.Matches(pos, "fmt ")) {
      const auto tag = in.U16LE(pos + 8), channels = in.U16LE(pos + 10);
      const auto rate = in.U32LE(pos + 12);
      format = *chunk >= 16 && tag && *tag != 0 && channels && *channels != 0 && rate && *rate != 0;
    }
    if (wave && in.Matches(pos, "data")) data = true;
    if (!wave && !webp && in.Matches(pos, "LIST")) {
      header |= in.Matches(pos + 8, "hdrl");
      movie |= in.Matches(pos + 8, "movi");
    }
    pos += 8 + uint64_t{*chunk} + (*chunk & 1);
  }
  // The last chunk may leave out its pad byte.
  if (pos != length && pos != length + 1) return std::nullopt;
  if (wave ? !(format && data) : !webp && !(header && movie)) return std::nullopt;
  CarvedFile file;
  file.length = length;
  file.extension = wave ? "wav" : webp ? "webp" : "avi";
  return file;
}

}  // namespace salvor::carve
