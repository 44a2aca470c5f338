// The plain form of a cancel record: which of the two long operations must stop.
#pragma once
#include <cstddef>
#include <cstdint>

#include "abi/callconv.h"

namespace salvor {

// Each flag of a cancel record: 1 stops that operation, 0 lets it run on.
enum CancelFlag : uint8_t {
  kCancelRunOn = 0,
  kCancelStop = 1,
};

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
