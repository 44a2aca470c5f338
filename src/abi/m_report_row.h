// Plain form of one report line: a text and a number.
#pragma once
#include <cstddef>
#include <cstdint>

#include "abi/callconv.h"
#include "platform/bstr.h"

namespace salvor {

struct mReportRow {
  BSTR text;      // 0
  int32_t value;  // 4
};

#if SALVOR_I686_LAYOUT
static_assert(sizeof(mReportRow) == 8);
static_assert(offsetof(mReportRow, text) == 0);
static_assert(offsetof(mReportRow, value) == 4);
#endif

}  // namespace salvor
