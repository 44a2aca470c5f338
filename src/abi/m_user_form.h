// Plain form of a form with its controls.
#pragma once
#include <cstddef>
#include <cstdint>

#include "abi/callconv.h"
#include "abi/m_control.h"
#include "platform/bstr.h"

namespace salvor {

// Describes a form by two numbers, a counted array of controls, and one text and one 64-bit
// parameter. On 32-bit Windows control i lies i * 52 bytes into the array.
struct mUserForm {
  uint32_t idDialog;             //  0
  uint32_t auxValue;             //  4
  mControl* controls;            //  8
  int32_t controlsCount;         // 12
  BSTR stringParam;              // 16
  // Makes the gap between 20 and 24 explicit; numParam could not start at 20, which is not a
  // multiple of 8.
  uint32_t pad;                  // 20
  alignas(8) uint64_t numParam;  // 24: low word, then high word
};

#if SALVOR_I686_LAYOUT
static_assert(sizeof(mUserForm) == 32);
static_assert(offsetof(mUserForm, idDialog) == 0);
static_assert(offsetof(mUserForm, auxValue) == 4);
static_assert(offsetof(mUserForm, controls) == 8);
static_assert(offsetof(mUserForm, controlsCount) == 12);
static_assert(offsetof(mUserForm, stringParam) == 16);
static_assert(offsetof(mUserForm, pad) == 20);
static_assert(offsetof(mUserForm, numParam) == 24);
#endif

}  // namespace salvor
