// Plain form of one content of a preview.
#pragma once
#include <cstddef>
#include <cstdint>

#include "abi/callconv.h"
#include "platform/bstr.h"

namespace salvor {

struct mFileInfo {
  int32_t kind;                // 0
  BSTR name;                   // 4
  alignas(8) uint64_t length;  // 8: low word, then high word
  uint8_t* data;               // 16: `length` bytes (its low word)
  uint8_t flag;                // 20
};

#if SALVOR_I686_LAYOUT
static_assert(sizeof(mFileInfo) == 24);
static_assert(offsetof(mFileInfo, kind) == 0);
static_assert(offsetof(mFileInfo, name) == 4);
static_assert(offsetof(mFileInfo, length) == 8);
static_assert(offsetof(mFileInfo, data) == 16);
static_assert(offsetof(mFileInfo, flag) == 20);
#endif

}  // namespace salvor
