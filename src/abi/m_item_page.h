// Plain form of a page of items of a folder.
#pragma once
#include <cstddef>
#include <cstdint>

#include "abi/callconv.h"
#include "abi/m_obj_id.h"

namespace salvor {

struct mItemPage {
  mObjID folder;       //  0
  uint8_t values[3];   // 64: carried as they are
  uint8_t pad;         // 67
  int32_t number;      // 68
};

#if SALVOR_I686_LAYOUT
static_assert(sizeof(mItemPage) == 72);
static_assert(offsetof(mItemPage, folder) == 0);
static_assert(offsetof(mItemPage, values) == 64);
static_assert(offsetof(mItemPage, pad) == 67);
static_assert(offsetof(mItemPage, number) == 68);
#endif

}  // namespace salvor
