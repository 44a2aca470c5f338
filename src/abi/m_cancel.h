// The plain form of a cancel record: which of the two long operations must stop.
#pragma once
#include <cstddef>
#include <cstdint>

#include "abi/callconv.h"

namespace salvor {

struct mCancel {
  uint8_t stopRecover;  // 0
  uint8_t stopParse;    // 1
};

#if SALVOR_I686_LAYOUT
static_assert(sizeof(mCancel) == 2);
static_assert(offsetof(mCancel, stopRecover) == 0);
static_assert(offsetof(mCancel, stopParse) == 1);
#endif

}  // namespace salvor
