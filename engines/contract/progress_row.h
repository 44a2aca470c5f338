// A row of the engine's progress report: 24 bytes on i686. A row is shown when its
// value is at least its threshold.
#pragma once
#include <cstddef>
#include <cstdint>

#include "abi/callconv.h"

struct ProgressRow {
  const char16_t* name;
  uint32_t reserved1;
  alignas(8) uint64_t value;
  uint32_t threshold;
  uint32_t reserved2;
};

#if SALVOR_I686_LAYOUT
static_assert(sizeof(ProgressRow) == 24);
static_assert(offsetof(ProgressRow, value) == 8);
static_assert(offsetof(ProgressRow, threshold) == 16);
#endif
