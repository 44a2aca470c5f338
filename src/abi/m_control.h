// Plain form of one control of a form.
#pragma once
#include <cstddef>
#include <cstdint>

#include "abi/callconv.h"
#include "abi/m_table.h"
#include "platform/bstr.h"

namespace salvor {

// Lays out one control as a 52-byte record on 32-bit Windows. Its table is embedded rather than
// pointed to, so a change in the size of mTableEx moves every later field here.
struct mControl {
  mTableEx table;         //  0
  BSTR text;              // 28
  uint8_t option;         // 32
  // Starts at 36, not 33, because a four-byte integer needs alignment after the one-byte option.
  int32_t type;           // 36
  int32_t cmd;            // 40
  int32_t cmdGUI;         // 44
  uint8_t defaultButton;  // 48
};

#if SALVOR_I686_LAYOUT
static_assert(sizeof(mControl) == 52);
static_assert(offsetof(mControl, table) == 0);
static_assert(offsetof(mControl, text) == 28);
static_assert(offsetof(mControl, option) == 32);
static_assert(offsetof(mControl, type) == 36);
static_assert(offsetof(mControl, cmd) == 40);
static_assert(offsetof(mControl, cmdGUI) == 44);
static_assert(offsetof(mControl, defaultButton) == 48);
#endif

}  // namespace salvor
