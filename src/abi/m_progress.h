// Plain forms of progress: the short form (mProgress) and the detailed one (mProgressEx).
#pragma once
#include <cstddef>
#include <cstdint>

#include "abi/callconv.h"
#include "abi/m_report_row.h"
#include "platform/bstr.h"

namespace salvor {

// Reports progress as an action text, a percentage and two numbers. The detailed form repeats
// these four fields at the same offsets, then adds a counted array of report rows and a read
// average.
struct mProgress {
  BSTR action;      //  0
  uint8_t percent;  //  4
  // Aligned to 8, so bytes 5 to 7 after percent are unnamed padding.
  int32_t type;     //  8
  int32_t k;        // 12
};

// Keep the first four fields in step with mProgress: its whole 16 bytes match the start of this
// record, and rows begins right after them.
struct mProgressEx {
  BSTR action;          //  0
  uint8_t percent;      //  4
  int32_t type;         //  8
  int32_t k;            // 12
  mReportRow* rows;     // 16
  int32_t rowCount;     // 20
  int32_t readAverage;  // 24
};

#if SALVOR_I686_LAYOUT
static_assert(sizeof(mProgress) == 16);
static_assert(offsetof(mProgress, action) == 0);
static_assert(offsetof(mProgress, percent) == 4);
static_assert(offsetof(mProgress, type) == 8);
static_assert(offsetof(mProgress, k) == 12);

static_assert(sizeof(mProgressEx) == 28);
static_assert(offsetof(mProgressEx, action) == 0);
static_assert(offsetof(mProgressEx, percent) == 4);
static_assert(offsetof(mProgressEx, type) == 8);
static_assert(offsetof(mProgressEx, k) == 12);
static_assert(offsetof(mProgressEx, rows) == 16);
static_assert(offsetof(mProgressEx, rowCount) == 20);
static_assert(offsetof(mProgressEx, readAverage) == 24);
#endif

}  // namespace salvor
