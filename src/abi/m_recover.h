// Plain form of the recovery request.
#pragma once
#include <cstddef>
#include <cstdint>

#include "abi/callconv.h"
#include "abi/m_obj_id.h"
#include "platform/bstr.h"

namespace salvor {

struct mRecover {
  BSTR fname;             //  0: the output folder
  mObjID* objects;        //  4
  int32_t objectsCount;   //  8
  uint8_t* data;          // 12: null when empty
  int32_t length;         // 16
};

#if SALVOR_I686_LAYOUT
static_assert(sizeof(mRecover) == 20);
static_assert(offsetof(mRecover, fname) == 0);
static_assert(offsetof(mRecover, objects) == 4);
static_assert(offsetof(mRecover, objectsCount) == 8);
static_assert(offsetof(mRecover, data) == 12);
static_assert(offsetof(mRecover, length) == 16);
#endif

}  // namespace salvor
