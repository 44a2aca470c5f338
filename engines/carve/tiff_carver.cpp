// TIFF and the camera raw files built on it: the image file directories from the first
// (the chain of next ones, sub-directories and the EXIF directory), every entry's type and
// values within the space scanned, and the file's end where its last strip, tile, embedded
// JPEG, value or directory ends. The first directory must point at image data. The type by
// the maker's marks: DNG's version tag, Canon's "CR" after the header, Olympus's and
// Panasonic's own magic numbers, the Make of Nikon, Sony and Pentax; else a plain TIFF.
#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <vector>

#include "carvers.h"
#include "exif_date.h"

namespace salvor::carve {
namespace {

constexpr uint64_t kMaxTiff = uint64_t{4} << 30;
constexpr size_t kMaxDirectories = 64;
constexpr uint32_t kMaxEntries = 1024, kMaxPieces = 1 << 20;

constexpr uint16_t kStripOffsets = 0x111, kStripBytes = 0x117, kTileOffsets = 0x144, kTileBytes = 0x145;
constexpr uint16_t kJpegOffset = 0x201, kJpegBytes = 0x202, kSubDirectories = 0x14A, kExifDirectory = 0x8769;
constexpr uint16_t kMake = 0x10F, kDngVersion = 0xC612;

// Bytes of one value of each field type (1 to 13; 0 for none).
constexpr std::array<uint8_t, 14> kTypeBytes = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4};

class Walk {
 public:
  Walk(CarveInput& in, bool little, uint64_t bound) : in_(in), little_(little), bound_(bound) {}

  std::optional<uint32_t> U32(uint64_t at) { return little_ ? in_.U32LE(at) : in_.U32BE(at); }
  std::optional<uint16_t> U16(uint64_t at) { return little_ ? in_.U16LE(at) : in_.U16BE(at); }

  // Walks every directory from `first`; false when the structure does not hold.
  bool Run(uint32_t first) {
    Queue(first);
    for (size_t i = 0; i < queue_.size(); ++i) {
      if (i >= kMaxDirectories || !Directory(queue_[i], i == 0)) return false;
    }
    return imageData_;
  }

  uint64_t end = 0;
  std::string make;
  bool dng = false;

 private:
  struct Entry {
    uint16_t tag, type;
    uint32_t count;
    uint64_t valueAt;  // where the values lie (in the entry when they fit)
  };

  bool Extent(uint64_t at, uint64_t bytes) {
    if (at > bound_ || bytes > bound_ - at) return false;
    end = std::max(end, at + bytes);
    return true;
  }

  std::optional<uint32_t> Value(const Entry& e, uint32_t i) {
    if (e.type == 3) {
      const auto v = U16(e.valueAt + 2 * uint64_t{i});
      return v ? std::optional<uint32_t>(*v) : std::nullopt;
    }
    if (e.type == 4 || e.type == 13) return U32(e.valueAt + 4 * uint64_t{i});
    return std::nullopt;
  }

  // The pieces [offsets[i], offsets[i] + sizes[i]) of strips or tiles.
  bool Pieces(const Entry& offsets, const Entry& sizes) {
    if (offsets.count != sizes.count || offsets.count == 0 || offsets.count > kMaxPieces) return false;
    for (uint32_t i = 0; i < offsets.count; ++i) {
      const auto at = Value(offsets, i), bytes = Value(sizes, i);
      if (!at || !bytes || !Extent(*at, *bytes)) return false;
    }
    imageData_ = true;
    return true;
  }

  void Queue(uint32_t at) {
    if (at != 0 && seen_.insert(at).second) queue_.push_back(at);
  }

  bool Directory(uint32_t at, bool first) {
    const std::optional<uint16_t> count = U16(at);
    if (!count || *count == 0 || *count > kMaxEntries) return false;
    if (!Extent(at, 2 + 12 * uint64_t{*count} + 4)) return false;
    std::vector<Entry> entries;
    for (uint32_t i = 0; i < *count; ++i) {
      const uint64_t e = at + 2 + 12 * uint64_t{i};
      const auto tag = U16(e), type = U16(e + 2);
      const auto n = U32(e + 4), value = U32(e + 8);
      if (!tag || !type || !n || !value || *type == 0 || *type >= kTypeBytes.size()) return false;
      const uint64_t bytes = uint64_t{kTypeBytes[*type]} * *n;
      const uint64_t valueAt = bytes <= 4 ? e + 8 : *value;
      if (bytes > 4 && !Extent(valueAt, bytes)) return false;
      entries.push_back({*tag, *type, *n, valueAt});
    }
    const auto find = [&](uint16_t tag) -> const Entry* {
      for (const Entry& e : entries) {
        if (e.tag == tag) return &e;
      }
      return nullptr;
    };
    const Entry *strips = find(kStripOffsets), *stripBytes = find(kStripBytes);
    const Entry *tiles = find(kTileOffsets), *tileBytes = find(kTileBytes);
    const Entry *jpeg = find(kJpegOffset), *jpegBytes = find(kJpegBytes);
    if (strips && (!stripBytes || !Pieces(*strips, *stripBytes))) return false;
    if (tiles && (!tileBytes || !Pieces(*tiles, *tileBytes))) return false;
    if (jpeg && jpegBytes) {
      const auto at = Value(*jpeg, 0), bytes = Value(*jpegBytes, 0);
      if (!at || !bytes || !Extent(*at, *bytes)) return false;
      imageData_ |= *bytes > 0;
    }
    if (first) {
      dng = find(kDngVersion) != nullptr;
      if (const Entry* m = find(kMake); m && m->type == 2 && m->count < 64) {
        make.resize(m->count);
        if (!in_.Read(m->valueAt, make.data(), make.size())) return false;
        make = make.substr(0, make.find('\0'));
      }
    }
    for (uint16_t tag : {kSubDirectories, kExifDirectory}) {
      if (const Entry* e = find(tag)) {
        for (uint32_t i = 0; i < std::min<uint32_t>(e->count, kMaxDirectories); ++i) {
          if (const auto sub = Value(*e, i)) Queue(*sub);
        }
      }
    }
    const std::optional<uint32_t> next = U32(at + 2 + 12 * uint64_t{*count});
    if (!next) return false;
    Queue(*next);
    return true;
  }

  CarveInput& in_;
  bool little_;
  uint64_t bound_;
  std::vector<uint32_t> queue_;
  std::set<uint32_t> seen_;
  bool imageData_ = false;
};

std::string ExtensionOf(CarveInput& in, uint16_t magic, const Walk& walk) {
  if (magic == 0x55) return "rw2";
  if (magic == 0x4F52 || magic == 0x5352) return "orf";
  if (walk.dng) return "dng";
  if (in.Matches(8, "CR\x02")) return "cr2";
  const auto made = [&](std::string_view maker) { return walk.make.starts_with(maker); };
  if (made("NIKON")) return "nef";
  if (made("SONY")) return "arw";
  if (made("PENTAX") || made("RICOH")) return "pef";
  return "tif";
}

}  // namespace

std::optional<CarvedFile> CarveTiff(CarveInput& in) {
  const uint64_t bound = std::min(in.limit(), kMaxTiff);
  const bool little = in.Matches(0, "II");
  Walk walk(in, little, bound);
  const std::optional<uint16_t> magic = walk.U16(2);
  const std::optional<uint32_t> first = walk.U32(4);
  if (!magic || !first || *first < 8) return std::nullopt;
  if (!walk.Run(*first)) return std::nullopt;
  CarvedFile file;
  file.length = walk.end;
  file.extension = ExtensionOf(in, *magic, walk);
  const ExifDates dates = ReadTiffDates(in, 0, walk.end);
  file.created = dates.original;
  file.modified = dates.changed;
  return file;
}

// Fujifilm's RAF: a header naming the places of its embedded JPEG, its CFA header and its
// raw data; the file ends with the last of them, and the JPEG must be one.
std::optional<CarvedFile> CarveRaf(CarveInput& in) {
  const uint64_t bound = std::min(in.limit(), kMaxTiff);
  uint64_t end = 0;
  for (uint64_t at : {84, 92, 100}) {
    const auto offset = in.U32BE(at), length = in.U32BE(at + 4);
    if (!offset || !length || uint64_t{*offset} + *length > bound) return std::nullopt;
    if (*length != 0 && *offset < 108) return std::nullopt;
    end = std::max(end, uint64_t{*offset} + *length);
  }
  const std::optional<uint32_t> jpeg = in.U32BE(84);
  if (!jpeg || in.U16BE(*jpeg) != 0xFFD8 || end == 0) return std::nullopt;
  CarvedFile file;
  file.length = end;
  file.extension = "raf";
  return file;
}

}  // namespace salvor::carve
