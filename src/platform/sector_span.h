// The whole sectors around a read: a drive or volume opened for raw access takes only
// reads that start and end on its sector boundaries.
#pragma once
#include <cstdint>

namespace salvor::os {

struct SectorSpan {
  uint64_t offset = 0;  // a multiple of the sector size
  uint64_t length = 0;  // likewise
};

// A power of two from 512 to 64 KiB: what a device may report as its logical sector.
bool IsUsableSectorSize(uint64_t size);

// The aligned range that covers [offset, offset + length); `sectorSize` is usable. An
// end past the last representable sector stops at it.
SectorSpan CoveringSectors(uint64_t offset, uint64_t length, uint32_t sectorSize);

}  // namespace salvor::os
