// One drive as GetDrives hands it to the host: 16 bytes on i686. The three texts are
// reference-counted wide string handles (the pointer to the first character); the host
// provides initialised handles, which GetDrives assigns to.
#pragma once
#include <cstddef>
#include <cstdint>

#include "abi/callconv.h"

namespace salvor {

enum DriveKind : int32_t { kDriveOrdinary = 0, kDriveCdRom = 1, kDriveNetwork = 2 };

struct DriveRecord {
  int32_t kind;          //  0: DriveKind
  char16_t* name;        //  4: the drive letter, or the type text of a drive without one
  char16_t* fileSystem;  //  8: the file-system name, "CDFS" or "N/A"
  char16_t* size;        // 12: decimal with a space between groups of three digits, or "N/A"
};

#if SALVOR_I686_LAYOUT
static_assert(sizeof(DriveRecord) == 16);
static_assert(offsetof(DriveRecord, kind) == 0);
static_assert(offsetof(DriveRecord, name) == 4);
static_assert(offsetof(DriveRecord, fileSystem) == 8);
static_assert(offsetof(DriveRecord, size) == 12);
#endif

}  // namespace salvor
