// The drive list from what the system reports, and back from a name in it to the drive
// it stands for. Lettered volumes come first (what a user picks), then every disk
// followed by its partitions, in the Sleuth Kit engine's shape: letter 0, type text
// "HDD Disk0" / "HDD Disk0p1", the model or label as device text, the size in MiB.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "contract/drive_entry.h"
#include "platform/system_drives.h"

namespace salvor::portable {

// At most kMaxDriveEntries; network drives are left out (they cannot be read raw), and
// so are a disk's unused slots and its extended partitions' containers.
std::vector<DriveEntry> DriveRecords(const os::SystemDrives& drives);

// Whether the partition is one the list names (the same test opens it again).
bool IsListedPartition(const os::PartitionFacts& partition);

struct DriveChoice {
  char16_t letter = 0;     // a lettered volume, upper case; else 0
  uint32_t disk = 0;
  uint32_t partition = 0;  // 0 for the whole disk
};

// "E:" or "E:\" (the plug-in's form of a picked letter), "HDD Disk0" or "HDD Disk0p2"
// (also with ":" or ":\" after it); nothing for any other text.
std::optional<DriveChoice> ParseDriveName(std::u16string_view source);

}  // namespace salvor::portable
