// ICO: the directory's entries, each pointing at a PNG or a bitmap info header past the
// directory, none overlapping another; the file ends with the last image.
#include <algorithm>
#include <utility>
#include <vector>

#include "carvers.h"

namespace salvor::carve {
namespace {

constexpr uint64_t kMaxIco = uint64_t{64} << 20;

}  // namespace

std::optional<CarvedFile> CarveIco(CarveInput& in) {
  const uint64_t bound = std::min(in.limit(), kMaxIco);
  const std::optional<uint16_t> count = in.U16LE(4);
  if (!count || *count == 0 || *count > 256) return std::nullopt;
  const uint64_t directoryEnd = 6 + 16 * uint64_t{*count};
  std::vector<std::pair<uint64_t, uint64_t>> images;  // offset, size
  for (uint64_t at = 6; at < directoryEnd; at += 16) {
    const auto reserved = in.U8(at + 3);
    const auto planes = in.U16LE(at + 4), bits = in.U16LE(at + 6);
    const auto size = in.U32LE(at + 8), offset = in.U32LE(at + 12);
    if (!reserved || !planes || !bits || !size || !offset) return std::nullopt;
    if (*reserved != 0 || *planes > 1 || *bits > 32 || *size < 40 || *offset < directoryEnd ||
        uint64_t{*offset} + *size > bound) {
      return std::nullopt;
    }
    const bool png = in.Matches(*offset, "\x89PNG\r\n\x1a\n");
    if (!png && in.U32LE(*offset) != 40u) return std::nullopt;
    images.emplace_back(*offset, *size);
  }
  std::sort(images.begin(), images.end());
  for (size_t i = 1; i < images.size(); ++i) {
    if (images[i - 1].first + images[i - 1].second > images[i].first) return std::nullopt;
  }
  CarvedFile file;
  file.length = images.back().first + images.back().second;
  file.extension = "ico";
  return file;
}

}  // namespace salvor::carve
