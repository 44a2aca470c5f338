// The carving scan over ranges of the image: every sector's first bytes are matched
// against the carvers' signatures, read in large runs; a candidate goes to its carver,
// and a file found is skipped over (what it holds, such as a thumbnail, is part of it).
#pragma once
#include <tsk/libtsk.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "carvers.h"

namespace salvor::tsk {

struct ByteRange {
  uint64_t begin = 0, end = 0;  // in the image
};

inline constexpr uint64_t kCarveSector = 512;

struct SignatureScanCallbacks {
  std::function<void(uint64_t imageOffset, const CarvedFile& file)> found;
  // Bytes of the ranges scanned so far (including skipped files); called every run.
  std::function<void(uint64_t scanned)> scanned;
};

// False when the cancel byte stopped it.
bool ScanForSignatures(TSK_IMG_INFO* image, const std::vector<ByteRange>& ranges, const uint8_t* cancel,
                       const SignatureScanCallbacks& callbacks);

}  // namespace salvor::tsk
