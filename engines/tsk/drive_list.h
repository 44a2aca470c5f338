// The machine's block devices and partitions, as GetDrvList reports them.
#pragma once
#include <cstdint>
#include <string>

#include "contract/drive_entry.h"

namespace salvor::tsk {

// The first word of a drive's type text; the device name follows after a blank.
inline constexpr const char* kDriveKindDisk = "HDD";
inline constexpr const char* kDriveKindCdrom = "CDROM";

// A kernel device name such as "sda1" or "nvme0n1p2": letters, digits, '-' and '_' only,
// so it can never name anything outside /dev.
bool IsPlainDeviceName(const std::string& name);

// Fills at most kMaxDriveEntries entries; letter 0, type "HDD sda1", model or label as
// the device text, the file system from libblkid, the size in MB.
void ListDrives(int32_t* count, DriveEntry* entries);

}  // namespace salvor::tsk
