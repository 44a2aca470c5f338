// What an EXIF block (a JPEG's APP1 segment) or a TIFF structure says of its picture: its
// dates (for carved files) and its orientation (for pictures shown upright).
#pragma once
#include <cstdint>

#include "carve_input.h"

namespace salvor::carve {

struct ExifDates {
  int64_t original = 0;  // DateTimeOriginal, else DateTime; 0 when none
  int64_t changed = 0;   // DateTime
};

// The segment's data lies in [from, end).
ExifDates ReadExifDates(CarveInput& in, uint64_t from, uint64_t end);

// Of a TIFF structure (a TIFF file, a camera's raw file) in [from, end).
ExifDates ReadTiffDates(CarveInput& in, uint64_t from, uint64_t end);

// The orientation tag of the EXIF block in [from, end) (1 to 8, as EXIF numbers them);
// 1 (upright) when there is none or it holds another number.
int ReadExifOrientation(CarveInput& in, uint64_t from, uint64_t end);
// Of a TIFF structure in [from, end) (a WebP's EXIF chunk holds one without the header).
int ReadTiffOrientation(CarveInput& in, uint64_t from, uint64_t end);

}  // namespace salvor::carve
