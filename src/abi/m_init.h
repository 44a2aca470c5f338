// Plain form of the request that opens a source.
#pragma once
#include <cstddef>
#include <cstdint>

#include "abi/callconv.h"
#include "platform/bstr.h"

namespace salvor {

// Packs the request to open a source into 20 bytes on 32-bit Windows: a counted byte buffer, a
// name text and five one-byte flags.
struct mInit {
  uint8_t* data;         //  0: null when the length is 0
  int32_t length;        //  4
  BSTR fname;            //  8
  uint8_t inContainer;   // 12
  uint8_t openExisting;  // 13
  uint8_t passValue;     // 14
  uint8_t silentMode;    // 15
  uint8_t lastFlag;      // 16
  // Names the bytes 17 to 19, which alignment would add anyway, so that code can give them a
  // defined value; without the array the size would still be 20.
  uint8_t pad[3];        // 17
};

#if SALVOR_I686_LAYOUT
static_assert(sizeof(mInit) == 20);
static_assert(offsetof(mInit, data) == 0);
static_assert(offsetof(mInit, length) == 4);
static_assert(offsetof(mInit, fname) == 8);
static_assert(offsetof(mInit, inContainer) == 12);
static_assert(offsetof(mInit, openExisting) == 13);
static_assert(offsetof(mInit, passValue) == 14);
static_assert(offsetof(mInit, silentMode) == 15);
static_assert(offsetof(mInit, lastFlag) == 16);
static_assert(offsetof(mInit, pad) == 17);
#endif

}  // namespace salvor
