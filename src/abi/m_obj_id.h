// Plain forms of object identifiers and object descriptions.
#pragma once
#include <cstddef>
#include <cstdint>

#include "abi/callconv.h"
#include "platform/bstr.h"

namespace salvor {

// Builds object identity from one 32-byte identifier block. The other two types both begin with an
// own block and a parent block, and the description adds view, state and alias after them. Other
// records embed these types, so a size change here shifts their offsets too.
struct mBaseID {
  alignas(8) uint64_t id;       //  0
  // The explicit alignment keeps 64-bit members on 8-byte boundaries even where a 32-bit ABI would
  // settle for 4.
  alignas(8) uint64_t root_id;  //  8
  alignas(8) uint64_t sub_id;   // 16
  uint32_t type;                // 24
  // Completes the block: three 8-byte numbers and type make 28 bytes, and the alignment needs 32.
  uint32_t pad;                 // 28
};

struct mObjID {
  mBaseID own;     //  0
  mBaseID parent;  // 32
};

// The identifiers are written as seven words each; the pads stay zero.
struct mObjectInfo {
  mBaseID own;          //  0
  mBaseID parent;       // 32
  uint32_t type_view;   // 64
  uint32_t data_state;  // 68
  BSTR alias;           // 72
  // Raises 76 to 80, again a multiple of 8.
  uint32_t pad;         // 76
};

#if SALVOR_I686_LAYOUT
static_assert(sizeof(mBaseID) == 32);
static_assert(offsetof(mBaseID, id) == 0);
static_assert(offsetof(mBaseID, root_id) == 8);
static_assert(offsetof(mBaseID, sub_id) == 16);
static_assert(offsetof(mBaseID, type) == 24);
static_assert(offsetof(mBaseID, pad) == 28);

static_assert(sizeof(mObjID) == 64);
static_assert(offsetof(mObjID, own) == 0);
static_assert(offsetof(mObjID, parent) == 32);

static_assert(sizeof(mObjectInfo) == 80);
static_assert(offsetof(mObjectInfo, own) == 0);
static_assert(offsetof(mObjectInfo, parent) == 32);
static_assert(offsetof(mObjectInfo, type_view) == 64);
static_assert(offsetof(mObjectInfo, data_state) == 68);
static_assert(offsetof(mObjectInfo, alias) == 72);
static_assert(offsetof(mObjectInfo, pad) == 76);
#endif

}  // namespace salvor
