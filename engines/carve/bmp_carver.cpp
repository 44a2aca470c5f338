// BMP: the file header's size checked against what the info header says the pixels
// take.
#include <cstdlib>

#include "carvers.h"

namespace salvor::carve {
namespace {

constexpr uint64_t kMaxBmp = uint64_t{512} << 20;
constexpr uint32_t kRgb = 0, kBitFields = 3, kAlphaBitFields = 6;

bool KnownInfoHeaderSize(uint32_t size) {
  return size == 12 || size == 40 || size == 52 || size == 56 || size == 64 || size == 108 || size == 124;
}

}  // namespace

std::optional<CarvedFile> CarveBmp(CarveInput& in) {
  const std::optional<uint32_t> fileSize = in.U32LE(2), dataAt = in.U32LE(10), infoSize = in.U32LE(14);
  if (!fileSize || !dataAt || !infoSize || !KnownInfoHeaderSize(*infoSize)) return std::nullopt;
  if (*fileSize > std::min(in.limit(), kMaxBmp) || *dataAt < 14 + *infoSize || *dataAt >= *fileSize) return std::nullopt;
  int64_t width = 0, height = 0;
  uint16_t planes = 0, bits = 0;
  uint32_t compression = kRgb;
  if (*infoSize == 12) {
    const auto w = in.U16LE(18), h = in.U16LE(20), p = in.U16LE(22), b = in.U16LE(24);
    if (!w || !h || !p || !b) return std::nullopt;
    width = *w, height = *h, planes = *p, bits = *b;
  } else {
    const auto w = in.U32LE(18), h = in.U32LE(22), c = in.U32LE(30);
    const auto p = in.U16LE(26), b = in.U16LE(28);
    if (!w || !h || !p || !b || !c) return std::nullopt;
    width = static_cast<int32_t>(*w), height = static_cast<int32_t>(*h), planes = *p, bits = *b, compression = *c;
  }
  if (planes != 1 || width <= 0 || height == 0 || width > 1 << 20 || std::llabs(height) > 1 << 20) return std::nullopt;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return std::nullopt;
  if (compression == kRgb || compression == kBitFields || compression == kAlphaBitFields) {
    // Uncompressed rows are padded to four bytes: the pixels must fit between the data
    // offset and the end, with at most a little slack after them.
    const uint64_t rowBytes = (static_cast<uint64_t>(width) * bits + 31) / 32 * 4;
    const uint64_t pixels = rowBytes * static_cast<uint64_t>(std::llabs(height));
    if (uint64_t{*dataAt} + pixels > *fileSize || *fileSize - *dataAt - pixels > 4096) return std::nullopt;
  } else if (compression > kAlphaBitFields) {
    return std::nullopt;
  }
  CarvedFile file;
  file.length = *fileSize;
  file.extension = "bmp";
  return file;
}

}  // namespace salvor::carve
