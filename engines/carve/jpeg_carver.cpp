// JPEG: the marker segments from SOI, each scan's entropy-coded data up to the next
// marker, to EOI. A frame header and a scan must come before the end.
#include <array>
#include <cstring>
#include <vector>

#include "carvers.h"
#include "exif_date.h"

namespace salvor::carve {
namespace {

constexpr uint64_t kMaxJpeg = uint64_t{256} << 20;

bool IsFrameHeader(uint8_t m) { return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC; }
bool IsRestart(uint8_t m) { return m >= 0xD0 && m <= 0xD7; }

// The offset of the marker that ends the entropy-coded data from `from`, or nothing.
std::optional<uint64_t> EndOfScanData(CarveInput& in, uint64_t from, uint64_t bound) {
  constexpr size_t kChunk = 1 << 16;
  std::vector<uint8_t> chunk(kChunk + 1);
  for (uint64_t at = from; at + 1 < bound;) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(bound - at, chunk.size()));
    if (!in.Read(at, chunk.data(), want)) return std::nullopt;
    size_t i = 0;
    while (i + 1 < want) {
      const void* ff = std::memchr(chunk.data() + i, 0xFF, want - 1 - i);
      if (ff == nullptr) {
        i = want - 1;
        break;
      }
      i = static_cast<size_t>(static_cast<const uint8_t*>(ff) - chunk.data());
      const uint8_t next = chunk[i + 1];
      if (next == 0x00 || IsRestart(next)) {
        i += 2;
      } else if (next == 0xFF) {
        i += 1;  // fill byte
      } else {
        return at + i;
      }
    }
    at += std::max<size_t>(i, 1);
  }
  return std::nullopt;
}

}  // namespace

std::optional<CarvedFile> CarveJpeg(CarveInput& in) {
  const uint64_t bound = std::min(in.limit(), kMaxJpeg);
  CarvedFile file;
  file.extension = "jpg";
  bool frame = false, scan = false;
  uint64_t pos = 2;
  while (pos < bound) {
    if (in.U8(pos) != 0xFF) return std::nullopt;
    while (pos < bound && in.U8(pos + 1) == 0xFF) ++pos;  // fill bytes
    const std::optional<uint8_t> marker = in.U8(pos + 1);
    if (!marker || *marker == 0x00) return std::nullopt;
    const uint8_t m = *marker;
    if (m == 0xD9) {
      if (!frame || !scan) return std::nullopt;
      file.length = pos + 2;
      return file;
    }
    if (IsRestart(m) || m == 0x01) {
      pos += 2;
      continue;
    }
    const std::optional<uint16_t> length = in.U16BE(pos + 2);
    if (!length || *length < 2) return std::nullopt;
    const uint64_t end = pos + 2 + *length;
    if (IsFrameHeader(m)) frame = true;
    if (m == 0xE1 && file.created == 0) {
      const ExifDates dates = ReadExifDates(in, pos + 4, end);
      file.created = dates.original;
      file.modified = dates.changed;
    }
    if (m == 0xDA) {
      if (!frame) return std::nullopt;
      scan = true;
      const std::optional<uint64_t> next = EndOfScanData(in, end, bound);
      if (!next) return std::nullopt;
      pos = *next;
    } else {
      pos = end;
    }
  }
  return std::nullopt;
}

}  // namespace salvor::carve
