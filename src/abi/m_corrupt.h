// Plain form of a damage report.
#pragma once
#include <cstddef>
#include <cstdint>

#include "abi/callconv.h"
#include "platform/bstr.h"

namespace salvor {

// Describes damage as three texts, a number and a one-byte flag, in 20 bytes on 32-bit Windows.
struct mCorrupt {
  BSTR caption;     //  0
  BSTR short_text;  //  4
  BSTR msg;         //  8
  int32_t percent;  // 12
  // Ends at 17; three unnamed padding bytes round the record up to 20.
  uint8_t show;     // 16
};

#if SALVOR_I686_LAYOUT
static_assert(sizeof(mCorrupt) == 20);
static_assert(offsetof(mCorrupt, caption) == 0);
static_assert(offsetof(mCorrupt, short_text) == 4);
static_assert(offsetof(mCorrupt, msg) == 8);
static_assert(offsetof(mCorrupt, percent) == 12);
static_assert(offsetof(mCorrupt, show) == 16);
#endif

}  // namespace salvor
