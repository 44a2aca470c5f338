// The machine's block devices and partitions, as GetDrvList reports them.
#pragma once
#include <cstdint>
#include <string>

#include "contract/drive_entry.h"
#include "shared/drive_fields.h"

namespace salvor::tsk {

using engine::kDriveKindCdrom;
using engine::kDriveKindDisk;

// A kernel device name such as "sda1" or "nvme0n1p2": letters, digits, '-' and '_' only,
// so it can never name anything outside /dev.
bool IsPlainDeviceName(const std::string& name);

// Fills at most kMaxDriveEntries entries; letter 0, type "HDD sda1", model or label as
// the device text, the file system from libblkid, the size in MB.
void ListDrives(int32_t* count, DriveEntry* entries);

}  // namespace salvor::tsk
