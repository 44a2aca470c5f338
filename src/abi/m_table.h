// Plain forms of tables: typed-value tables (mFieldTable, mTableEx) and text tables (mTable).
#pragma once
#include <cstddef>
#include <cstdint>

#include "abi/callconv.h"
#include "abi/m_field.h"
#include "platform/bstr.h"

namespace salvor {

struct mFieldTable {
  BSTR* header;           //  0
  int32_t headerCount;    //  4
  mSimpleField** rows;    //  8: each row an array of rowLengths[i] fields
  int32_t rowCount;       // 12
  int32_t* rowLengths;    // 16
};

struct mTableEx {
  mFieldTable table;  //  0
  int32_t mark;       // 20
  int32_t selection;  // 24
};

// Row count and row lengths stand in the opposite order from mFieldTable.
struct mTable {
  BSTR* header;         //  0
  int32_t headerCount;  //  4
  BSTR** rows;          //  8: each row an array of rowLengths[i] texts
  int32_t* rowLengths;  // 12
  int32_t rowCount;     // 16
};

#if SALVOR_I686_LAYOUT
static_assert(sizeof(mFieldTable) == 20);
static_assert(offsetof(mFieldTable, header) == 0);
static_assert(offsetof(mFieldTable, headerCount) == 4);
static_assert(offsetof(mFieldTable, rows) == 8);
static_assert(offsetof(mFieldTable, rowCount) == 12);
static_assert(offsetof(mFieldTable, rowLengths) == 16);

static_assert(sizeof(mTableEx) == 28);
static_assert(offsetof(mTableEx, table) == 0);
static_assert(offsetof(mTableEx, mark) == 20);
static_assert(offsetof(mTableEx, selection) == 24);

static_assert(sizeof(mTable) == 20);
static_assert(offsetof(mTable, header) == 0);
static_assert(offsetof(mTable, headerCount) == 4);
static_assert(offsetof(mTable, rows) == 8);
static_assert(offsetof(mTable, rowLengths) == 12);
static_assert(offsetof(mTable, rowCount) == 16);
#endif

}  // namespace salvor
