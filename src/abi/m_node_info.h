// Plain forms of tree nodes: one node (mNodeInfo) and a list of them (mNodesInfo).
#pragma once
#include <cstddef>
#include <cstdint>

#include "abi/callconv.h"
#include "abi/m_obj_id.h"
#include "platform/bstr.h"

namespace salvor {

// Describes a tree node by embedding its object description and adding a name and display values;
// the list form points to a contiguous array of such nodes with their count.
struct mNodeInfo {
  mObjectInfo info;    //  0
  BSTR name;           // 80
  uint32_t type;       // 84
  uint32_t icon_id;    // 88
  uint32_t list_mode;  // 92
  uint8_t count_type;  // 96
  // Spells out the tail: 97 + 7 = 104, the next multiple of 8 that the embedded identifiers
  // require.
  uint8_t pad[7];      // 97
};

struct mNodesInfo {
  mNodeInfo* nodes;  // 0
  // Counts nodes, not bytes: on 32-bit Windows three nodes take 3 * 104 = 312 bytes.
  int32_t count;     // 4
};

#if SALVOR_I686_LAYOUT
static_assert(sizeof(mNodeInfo) == 104);
static_assert(offsetof(mNodeInfo, info) == 0);
static_assert(offsetof(mNodeInfo, name) == 80);
static_assert(offsetof(mNodeInfo, type) == 84);
static_assert(offsetof(mNodeInfo, icon_id) == 88);
static_assert(offsetof(mNodeInfo, list_mode) == 92);
static_assert(offsetof(mNodeInfo, count_type) == 96);
static_assert(offsetof(mNodeInfo, pad) == 97);

static_assert(sizeof(mNodesInfo) == 8);
static_assert(offsetof(mNodesInfo, nodes) == 0);
static_assert(offsetof(mNodesInfo, count) == 4);
#endif

}  // namespace salvor
