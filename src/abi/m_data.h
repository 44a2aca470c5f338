// Plain forms of preview data: one view (mData) and the preview answer (mDataInfo).
#pragma once
#include <cstddef>
#include <cstdint>

#include "abi/callconv.h"
#include "abi/m_file_info.h"
#include "abi/m_obj_id.h"
#include "abi/m_table.h"

namespace salvor {

// Carries a preview as a counted array of views plus one object description. Each view embeds one
// content and a text table, and points to a counted array of contents.
struct mData {
  mFileInfo file;      //  0
  mFileInfo* files;    // 24
  int32_t filesCount;  // 28
  mTable table;        // 32
  // Follows the 20-byte table (32 + 20 = 52) and brings the view to 56, a multiple of its 8-byte
  // alignment.
  int32_t m_type;      // 52
};

struct mDataInfo {
  mData* views;        // 0
  int32_t viewsCount;  // 4
  // Embedded, not pointed to: 8 + 80 gives the 88 bytes checked below.
  mObjectInfo info;    // 8
};

#if SALVOR_I686_LAYOUT
static_assert(sizeof(mData) == 56);
static_assert(offsetof(mData, file) == 0);
static_assert(offsetof(mData, files) == 24);
static_assert(offsetof(mData, filesCount) == 28);
static_assert(offsetof(mData, table) == 32);
static_assert(offsetof(mData, m_type) == 52);

static_assert(sizeof(mDataInfo) == 88);
static_assert(offsetof(mDataInfo, views) == 0);
static_assert(offsetof(mDataInfo, viewsCount) == 4);
static_assert(offsetof(mDataInfo, info) == 8);
#endif

}  // namespace salvor
