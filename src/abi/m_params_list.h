// Plain form of a list of name/value text pairs.
#pragma once
#include <cstddef>
#include <cstdint>

#include "abi/callconv.h"
#include "platform/bstr.h"

namespace salvor {

// strings: name, value, name, value, ... and one null entry after the last;
// count: the number of strings (twice the pairs). No pairs: null and 0.
struct mParamsList {
  BSTR* strings;  // 0
  int32_t count;  // 4
};

#if SALVOR_I686_LAYOUT
static_assert(sizeof(mParamsList) == 8);
static_assert(offsetof(mParamsList, strings) == 0);
static_assert(offsetof(mParamsList, count) == 4);
#endif

}  // namespace salvor
