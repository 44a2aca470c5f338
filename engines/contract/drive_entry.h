// One drive as the parse engine lists it: 120 bytes, narrow texts zero-terminated
// within their fields.
#pragma once
#include <cstddef>
#include <cstdint>

#include "abi/callconv.h"

inline constexpr int kMaxDriveEntries = 30;

struct DriveEntry {
  char letter;            // 0 for a drive without a letter
  char typeText[16];      // "CDROM", "Network" …; the shown name when there is no letter
  char deviceText[64];
  char fileSystem[23];    // may be empty
  double size;            // in the engine's unit
  uint8_t reserved[8];    // not read by the plug-in
};

#if SALVOR_I686_LAYOUT
static_assert(sizeof(DriveEntry) == 120);
static_assert(offsetof(DriveEntry, typeText) == 1);
static_assert(offsetof(DriveEntry, deviceText) == 17);
static_assert(offsetof(DriveEntry, fileSystem) == 81);
static_assert(offsetof(DriveEntry, size) == 104);
static_assert(offsetof(DriveEntry, reserved) == 112);
#endif
