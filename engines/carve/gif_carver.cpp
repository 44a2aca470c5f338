// GIF: the screen descriptor and its colour table, then image and extension blocks with
// their sub-blocks, to the trailer. At least one image must come before it.
#include "carvers.h"

namespace salvor::carve {
namespace {

constexpr uint64_t kMaxGif = uint64_t{64} << 20;

// The offset after a run of sub-blocks (ended by a block of size 0), or nothing.
std::optional<uint64_t> SkipSubBlocks(CarveInput& in, uint64_t pos, uint64_t bound) {
  while (pos < bound) {
    const std::optional<uint8_t> size = in.U8(pos);
    if (!size) return std::nullopt;
    pos += 1 + *size;
    if (*size == 0) return pos;
  }
  return std::nullopt;
}

uint64_t ColourTableBytes(uint8_t flags) { return (flags & 0x80) ? 3u << ((flags & 7) + 1) : 0; }

}  // namespace

std::optional<CarvedFile> CarveGif(CarveInput& in) {
  const uint64_t bound = std::min(in.limit(), kMaxGif);
  const std::optional<uint8_t> screenFlags = in.U8(10);
  if (!screenFlags) return std::nullopt;
  uint64_t pos = 13 + ColourTableBytes(*screenFlags);
  bool image = false;
  while (pos < bound) {
    const std::optional<uint8_t> kind = in.U8(pos);
    if (!kind) return std::nullopt;
    if (*kind == 0x3B) {
      if (!image) return std::nullopt;
      CarvedFile file;
      file.length = pos + 1;
      file.extension = "gif";
      return file;
    }
    std::optional<uint64_t> next;
    if (*kind == 0x2C) {
      const std::optional<uint8_t> flags = in.U8(pos + 9);
      if (!flags) return std::nullopt;
      const uint64_t lzwAt = pos + 10 + ColourTableBytes(*flags);
      const std::optional<uint8_t> codeSize = in.U8(lzwAt);
      if (!codeSize || *codeSize < 1 || *codeSize > 11) return std::nullopt;
      next = SkipSubBlocks(in, lzwAt + 1, bound);
      image = true;
    } else if (*kind == 0x21) {
      next = SkipSubBlocks(in, pos + 2, bound);
    } else {
      return std::nullopt;
    }
    if (!next) return std::nullopt;
    pos = *next;
  }
  return std::nullopt;
}

}  // namespace salvor::carve
