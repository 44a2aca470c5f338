// The plain form of a notice record.
#pragma once
#include <cstddef>
#include <cstdint>

#include "abi/callconv.h"
#include "platform/bstr.h"

namespace salvor {

struct mNotify {
  BSTR description;  // 0
  int32_t code;      // 4
  int32_t type;      // 8
};

#if SALVOR_I686_LAYOUT
static_assert(sizeof(mNotify) == 12);
static_assert(offsetof(mNotify, description) == 0);
static_assert(offsetof(mNotify, code) == 4);
static_assert(offsetof(mNotify, type) == 8);
#endif

}  // namespace salvor
