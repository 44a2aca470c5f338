/*
 * Walks TIFF directories to find a picture's dates and orientation. The Exif entry points check
 * the block's header and pass on the TIFF structure 6 bytes in, while the Tiff entry points take
 * such a structure directly. Both build a Tiff reader, whose Open must come first because it sets
 * the byte order for later numbers. Offsets stored in the structure count from its byte-order
 * mark, and reads of numbers and dates are checked against the segment's end as well as the
 * input's limit.
 */
#include "exif_date.h"

#include <cstring>

#include "carvers.h"

namespace salvor::carve {
namespace {

constexpr uint16_t kTagOrientation = 0x0112, kTagDateTime = 0x0132, kTagExifIfd = 0x8769, kTagDateTimeOriginal = 0x9003;
// A directory that claims more entries than this is rejected whole, which bounds the scan in
// Entry.
constexpr uint16_t kMaxEntries = 512;

// Reads within one segment only, in the TIFF block's byte order.
class Tiff {
 public:
  Tiff(CarveInput& in, uint64_t base, uint64_t end) : in_(in), base_(base), end_(end) {}
  // By the byte-order mark alone: camera files put their own numbers after it.
  bool Open() {
    if (in_.Matches(base_, "II")) {
      little_ = true;
    } else if (!in_.Matches(base_, "MM")) {
      return false;
    }
    return true;
  }
  std::optional<uint32_t> U32(uint64_t at) {
    if (base_ + at + 4 > end_) return std::nullopt;
    return little_ ? in_.U32LE(base_ + at) : in_.U32BE(base_ + at);
  }
  std::optional<uint16_t> U16(uint64_t at) {
    if (base_ + at + 2 > end_) return std::nullopt;
    return little_ ? in_.U16LE(base_ + at) : in_.U16BE(base_ + at);
  }
  // "YYYY:MM:DD HH:MM:SS" at `at`.
  int64_t Date(uint64_t at) {
    char t[19];
    if (base_ + at + sizeof t > end_ || !in_.Read(base_ + at, t, sizeof t)) return 0;
    int v[6];
    // Where each number starts in the text and how many digits it has; the separators between them
    // are not compared.
    const int starts[6] = {0, 5, 8, 11, 14, 17}, widths[6] = {4, 2, 2, 2, 2, 2};
    for (int i = 0; i < 6; ++i) {
      v[i] = 0;
      for (int k = 0; k < widths[i]; ++k) {
        const char c = t[starts[i] + k];
        if (c < '0' || c > '9') return 0;
        v[i] = v[i] * 10 + (c - '0');
      }
    }
    // A blank date of all zeros fails here and gives 0, the value for no date. Second 60 is let
    // through for leap seconds, and a day up to 31 passes in any month.
    if (v[0] < 1970 || v[1] < 1 || v[1] > 12 || v[2] < 1 || v[2] > 31 || v[3] > 23 || v[4] > 59 || v[5] > 60) return 0;
    return CivilSeconds(v[0], v[1], v[2], v[3], v[4], v[5]);
  }
  // The value of `tag` in the directory at `ifd` (the value's offset for a date).
  std::optional<uint32_t> Find(uint32_t ifd, uint16_t tag) {
    const std::optional<uint64_t> entry = Entry(ifd, tag);
    // An entry is 12 bytes: tag (2), type (2), count (4), then the value or its offset at byte 8.
    return entry ? U32(*entry + 8) : std::nullopt;
  }
  // A SHORT value held in the entry itself (it fills the value field's first two bytes).
  std::optional<uint16_t> FindShort(uint32_t ifd, uint16_t tag) {
    const std::optional<uint64_t> entry = Entry(ifd, tag);
    // Read as 16 bits because of big-endian files: an orientation of 6 is stored as 00 06 00 00,
    // which U32 would return as 0x60000.
    return entry ? U16(*entry + 8) : std::nullopt;
  }

 private:
  std::optional<uint64_t> Entry(uint32_t ifd, uint16_t tag) {
    const std::optional<uint16_t> count = U16(ifd);
    if (!count || *count > kMaxEntries) return std::nullopt;
    for (uint32_t i = 0; i < *count; ++i) {
      // The entries follow the 2-byte count: in a directory at 8 they start at 10, 22, 34 and so
      // on.
      const uint64_t entry = uint64_t{ifd} + 2 + 12 * i;
      // A read past the end gives nothing, which equals no tag.
      if (U16(entry) == tag) return entry;
    }
    return std::nullopt;
  }

  CarveInput& in_;
  uint64_t base_, end_;
  bool little_ = false;
};

bool IsExifBlock(CarveInput& in, uint64_t from) {
  // The lengths are given explicitly because the texts contain zero bytes, where a plain C string
  // would end.
  return in.Matches(from, std::string_view("Exif\0\0", 6)) &&
         (in.Matches(from + 6, std::string_view("II*\0", 4)) || in.Matches(from + 6, std::string_view("MM\0*", 4)));
}

}  // namespace

ExifDates ReadExifDates(CarveInput& in, uint64_t from, uint64_t end) {
  if (!IsExifBlock(in, from)) return {};
  return ReadTiffDates(in, from + 6, end);
}

int ReadExifOrientation(CarveInput& in, uint64_t from, uint64_t end) {
  return IsExifBlock(in, from) ? ReadTiffOrientation(in, from + 6, end) : 1;
}

int ReadTiffOrientation(CarveInput& in, uint64_t from, uint64_t end) {
  Tiff tiff(in, from, end);
  if (!tiff.Open()) return 1;
  // The first directory's offset is stored right after the 4-byte header.
  const std::optional<uint32_t> ifd0 = tiff.U32(4);
  const std::optional<uint16_t> orientation = ifd0 ? tiff.FindShort(*ifd0, kTagOrientation) : std::nullopt;
  return orientation && *orientation >= 1 && *orientation <= 8 ? *orientation : 1;
}

ExifDates ReadTiffDates(CarveInput& in, uint64_t from, uint64_t end) {
  ExifDates dates;
  Tiff tiff(in, from, end);
  if (!tiff.Open()) return dates;
  const std::optional<uint32_t> ifd0 = tiff.U32(4);
  if (!ifd0) return dates;
  if (const auto at = tiff.Find(*ifd0, kTagDateTime)) dates.changed = tiff.Date(*at);
  // The original date is in a directory of its own, whose offset the first directory holds under
  // this tag.
  if (const auto exif = tiff.Find(*ifd0, kTagExifIfd)) {
    if (const auto at = tiff.Find(*exif, kTagDateTimeOriginal)) dates.original = tiff.Date(*at);
  }
  if (dates.original == 0) dates.original = dates.changed;
  return dates;
}

}  // namespace salvor::carve
