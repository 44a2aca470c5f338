// Plain forms of typed values: mSimpleField and the named mField.
#pragma once
#include <cstddef>
#include <cstdint>

#include "abi/callconv.h"
#include "platform/bstr.h"

namespace salvor {

// Holds a typed value as a number, a text, flags, a time, a size and a counted integer array side
// by side; the named form embeds this record and adds a name.
struct mSimpleField {
  int32_t value;       //  0
  BSTR text;           //  4
  uint32_t flags;      //  8
  // Two 32-bit words keep the record four-byte aligned. The time is high * 2^32 + low in units of
  // 100 ns: high 1 and low 0 give 4294967296 units, about 429.5 seconds.
  uint32_t dateLow;    // 12: FILETIME, low word
  uint32_t dateHigh;   // 16
  uint32_t size;       // 20
  int32_t* kinds;      // 24
  int32_t kindsCount;  // 28
};

struct mField {
  mSimpleField simple;  //  0
  // Comes after the value, so an mField can also be read as an mSimpleField at the same address.
  BSTR name;            // 32
};

#if SALVOR_I686_LAYOUT
static_assert(sizeof(mSimpleField) == 32);
static_assert(offsetof(mSimpleField, value) == 0);
static_assert(offsetof(mSimpleField, text) == 4);
static_assert(offsetof(mSimpleField, flags) == 8);
static_assert(offsetof(mSimpleField, dateLow) == 12);
static_assert(offsetof(mSimpleField, dateHigh) == 16);
static_assert(offsetof(mSimpleField, size) == 20);
static_assert(offsetof(mSimpleField, kinds) == 24);
static_assert(offsetof(mSimpleField, kindsCount) == 28);

static_assert(sizeof(mField) == 36);
static_assert(offsetof(mField, simple) == 0);
static_assert(offsetof(mField, name) == 32);
#endif

}  // namespace salvor
