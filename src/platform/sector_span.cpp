#include "platform/sector_span.h"

namespace salvor::os {

bool IsUsableSectorSize(uint64_t size) { return size >= 512 && size <= 65536 && (size & (size - 1)) == 0; }

SectorSpan CoveringSectors(uint64_t offset, uint64_t length, uint32_t sectorSize) {
  const uint64_t mask = uint64_t{sectorSize} - 1;
  const uint64_t start = offset & ~mask;
  const uint64_t lastAligned = UINT64_MAX & ~mask;
  uint64_t end = length > UINT64_MAX - offset ? UINT64_MAX : offset + length;
  // Rounding up must not wrap past the top.
  end = end > lastAligned ? lastAligned : (end + mask) & ~mask;
  return {start, end > start ? end - start : 0};
}

}  // namespace salvor::os
