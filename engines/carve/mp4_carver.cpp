// ISO base media (MP4, QuickTime, M4A, 3GP, CR3, HEIF, AVIF, told apart by the major
// brand): the top-level boxes from "ftyp" on, each by its size, until a box that is not
// one of the top-level kinds. A movie needs a "moov" and its media ("mdat", or fragments);
// a still image (HEIF, AVIF) its "meta" and an "mdat". A box that reaches past the space scanned, or runs "to the end" (size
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

// The folder a major brand files under, and whether it names a still image.
struct Brand {
  const char* extension;
  bool image;
};

Brand BrandOf(std::string_view major) {
  struct Known {
    std::string_view brand;
    Brand kind;
  };
  static constexpr Known kKnown[] = {
      {"qt  ", {"mov", false}},  {"M4A ", {"m4a", false}},  {"M4B ", {"m4a", false}},  {"crx ", {"cr3", false}},
      {"heic", {"heic", true}},  {"heix", {"heic", true}},  {"heim", {"heic", true}},  {"heis", {"heic", true}},
      {"hevc", {"heic", true}},  {"hevx", {"heic", true}},  {"mif1", {"heif", true}},  {"msf1", {"heif", true}},
      {"avif", {"avif", true}},  {"avis", {"avif", true}},
  };
  for (const Known& k : kKnown) {
    if (k.brand == major) return k.kind;
  }
  if (major.starts_with("3g")) return {"3gp", false};
  return {"mp4", false};
}

// The movie header's creation and modification times (seconds since 1904; 0 for none).
void ReadMovieDates(CarveInput& in, uint64_t moov, uint64_t moovEnd, CarvedFile& file) {
  constexpr int64_t k1904 = -2082844800;  // 1904-01-01 in seconds since 1970
  if (moov + 36 > moovEnd || !in.Matches(moov + 12, "mvhd")) return;
  const std::optional<uint8_t> version = in.U8(moov + 16);
  if (!version) return;
  std::optional<uint64_t> created, modified;
  if (*version == 1) {
    created = in.U64BE(moov + 20);
    modified = in.U64BE(moov + 28);
  } else {
    const auto c = in.U32BE(moov + 20), m = in.U32BE(moov + 24);
    if (c) created = *c;
    if (m) modified = *m;
  }
  // A time past the year 3000 is no time a recorder wrote.
  constexpr uint64_t kLatest = uint64_t{34} << 30;
  if (created && *created != 0 && *created < kLatest) file.created = static_cast<int64_t>(*created) + k1904;
  if (modified && *modified != 0 && *modified < kLatest) file.modified = static_cast<int64_t>(*modified) + k1904;
}

}  // namespace

std::optional<CarvedFile> CarveMp4(CarveInput& in) {
  const uint64_t bound = std::min(in.limit(), kMaxMp4);
  const std::optional<uint32_t> typeSize = in.U32BE(0);
  if (!typeSize || *typeSize < 16 || *typeSize > 4096) return std::nullopt;
  char major[4];
  if (!in.Read(8, major, 4)) return std::nullopt;
  const Brand brand = BrandOf(std::string_view(major, 4));
  CarvedFile file;
  bool movie = false, media = false, meta = false;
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
    if (kind == "moov" && !movie) ReadMovieDates(in, pos, pos + size, file);
    movie |= kind == "moov";
    meta |= kind == "meta";
    media |= kind == "mdat" || kind == "moof";
    pos += size;
  }
  if (!(brand.image ? meta : movie) || !media) return std::nullopt;
  file.length = pos;
  file.extension = brand.extension;
  return file;
}

}  // namespace salvor::carve
