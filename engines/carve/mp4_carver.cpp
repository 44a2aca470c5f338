// MP4 and QuickTime: the top-level boxes from "ftyp" on, each by its size, until a box
// that is not one of the top-level kinds; a "moov" and the media ("mdat", or fragments)
// must be among them. A box that reaches past the space scanned, or runs "to the end" (size
// 0), means the file is not whole here: it is not carved.
#include <array>
#include <string_view>

#include "carvers.h"

namespace salvor::carve {
namespace {

constexpr uint64_t kMaxMp4 = uint64_t{16} << 30;

bool IsTopLevelBox(std::string_view type) {
  static constexpr std::array<std::string_view, 16> kinds = {"ftyp", "moov", "mdat", "free", "skip", "wide",
                                                              "uuid", "meta", "pdin", "moof", "mfra", "sidx",
                                                              "styp", "udta", "pnot", "emsg"};
  for (std::string_view k : kinds) {
    if (k == type) return true;
  }
  return false;
}

}  // namespace

std::optional<CarvedFile> CarveMp4(CarveInput& in) {
  const uint64_t bound = std::min(in.limit(), kMaxMp4);
  const std::optional<uint32_t> typeSize = in.U32BE(0);
  if (!typeSize || *typeSize < 16 || *typeSize > 4096) return std::nullopt;
  char brand[4];
  if (!in.Read(8, brand, 4)) return std::nullopt;
  bool movie = false, media = false;
  uint64_t pos = 0;
  while (pos + 8 <= bound) {
    char type[4];
    const std::optional<uint32_t> size32 = in.U32BE(pos);
    if (!size32 || !in.Read(pos + 4, type, 4) || !IsTopLevelBox(std::string_view(type, 4))) break;
    uint64_t size = *size32, header = 8;
    if (*size32 == 1) {
      const std::optional<uint64_t> large = in.U64BE(pos + 8);
      if (!large) return std::nullopt;
      size = *large;
      header = 16;
    }
    if (size == 0 || size < header || size > bound - pos) return std::nullopt;
    const std::string_view kind(type, 4);
    movie |= kind == "moov";
    media |= kind == "mdat" || kind == "moof";
    pos += size;
  }
  if (!movie || !media) return std::nullopt;
  CarvedFile file;
  file.length = pos;
  const std::string_view major(brand, 4);
  file.extension = major == "qt  " ? "mov" : major == "M4A " ? "m4a" : major.starts_with("3g") ? "3gp" : "mp4";
  return file;
}

}  // namespace salvor::carve
