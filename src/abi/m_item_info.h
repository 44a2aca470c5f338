// Plain form of a list item with its columns.
#pragma once
#include <cstddef>
#include <cstdint>

#include "abi/callconv.h"
#include "abi/m_field.h"
#include "abi/m_obj_id.h"
#include "platform/bstr.h"

namespace salvor {

// Joins an object description with a counted array of named fields and a text of its own. On
// 32-bit Windows field i lies i * 36 bytes into the array.
struct mItemInfo {
  mObjectInfo info;     //  0
  mField* fields;       // 80
  int32_t fieldsCount;  // 84
  BSTR text;            // 88
  // Fills 92 to 95, since the 8-byte identifiers inside info force a size divisible by 8.
  uint32_t pad;         // 92
};

#if SALVOR_I686_LAYOUT
static_assert(sizeof(mItemInfo) == 96);
static_assert(offsetof(mItemInfo, info) == 0);
static_assert(offsetof(mItemInfo, fields) == 80);
static_assert(offsetof(mItemInfo, fieldsCount) == 84);
static_assert(offsetof(mItemInfo, text) == 88);
static_assert(offsetof(mItemInfo, pad) == 92);
#endif

}  // namespace salvor
