// The dates an EXIF block (a JPEG's APP1 segment) or a TIFF structure holds.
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

}  // namespace salvor::carve
