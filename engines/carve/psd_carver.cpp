// Photoshop (PSD, and PSB for large documents): the header, then the colour mode data,
// image resources (each an "8BIM" block) and layer sections by their lengths, then the
// merged image: raw rows by the header's size, or RLE rows by their byte counts. A merged
// image compressed with ZIP holds no length of its own: such a file is not carved.
#include "carvers.h"

namespace salvor::carve {
namespace {

constexpr uint64_t kMaxPsd = uint64_t{4} << 30;

bool IsColourMode(uint16_t m) { return m <= 4 || (m >= 7 && m <= 9); }

}  // namespace

std::optional<CarvedFile> CarvePsd(CarveInput& in) {
  const uint64_t bound = std::min(in.limit(), kMaxPsd);
  const auto version = in.U16BE(4), channels = in.U16BE(12), depth = in.U16BE(22), mode = in.U16BE(24);
  const auto height = in.U32BE(14), width = in.U32BE(18);
  if (!version || !channels || !depth || !mode || !height || !width) return std::nullopt;
  const bool large = *version == 2;
  const uint32_t maxSide = large ? 300000 : 30000;
  if (!in.Matches(6, std::string_view("\0\0\0\0\0\0", 6)) || *channels == 0 || *channels > 56 || *height == 0 ||
      *width == 0 || *height > maxSide || *width > maxSide || !IsColourMode(*mode) ||
      !(*depth == 1 || *depth == 8 || *depth == 16 || *depth == 32)) {
    return std::nullopt;
  }
  uint64_t pos = 26;
  const auto section = [&](bool wide) -> bool {
    const std::optional<uint64_t> length = wide ? in.U64BE(pos) : std::optional<uint64_t>(in.U32BE(pos));
    if (!length || *length > bound) return false;
    const uint64_t start = pos + (wide ? 8 : 4);
    pos = start + *length;
    return pos <= bound;
  };
  if (!section(false)) return std::nullopt;  // colour mode data
  const uint64_t resources = pos + 4;
  if (!section(false)) return std::nullopt;
  if (pos > resources && !in.Matches(resources, "8BIM")) return std::nullopt;
  if (!section(large)) return std::nullopt;  // layers and masks

  const std::optional<uint16_t> compression = in.U16BE(pos);
  if (!compression) return std::nullopt;
  pos += 2;
  const uint64_t rows = uint64_t{*channels} * *height;
  if (*compression == 0) {
    pos += rows * ((uint64_t{*width} * *depth + 7) / 8);
  } else if (*compression == 1) {
    const uint64_t countBytes = large ? 4 : 2;
    const uint64_t counts = pos;
    if (rows * countBytes > bound - std::min(bound, pos)) return std::nullopt;
    pos += rows * countBytes;
    for (uint64_t r = 0; r < rows && pos <= bound; ++r) {
      const std::optional<uint32_t> n = large ? in.U32BE(counts + r * 4) : std::optional<uint32_t>(in.U16BE(counts + r * 2));
      if (!n) return std::nullopt;
      pos += *n;
    }
  } else {
    return std::nullopt;
  }
  if (pos > bound) return std::nullopt;
  CarvedFile file;
  file.length = pos;
  file.extension = large ? "psb" : "psd";
  return file;
}

}  // namespace salvor::carve
