// Whether a folder lies on a source being read: a recovery written there would overwrite
// the very deleted files it is meant to save. True when the folder's file system is on the
// source device, on a partition of it or a device built on it (device mapper, RAID), or on
// a loop device (or a partition of one) that reads the source file. False when it is not,
// and when the system does not tell: nothing is refused on a guess.
#pragma once
#include <string>
#include <string_view>

namespace salvor::os {

// A folder that does not exist yet counts where its nearest existing ancestor lies.
[[nodiscard]] bool FolderLiesOnSource(std::u16string_view folder, std::u16string_view source);

// Where the system describes its block devices; tests give a made-up tree. POSIX: the
// sysfs folder of devices by number (/sys/dev/block) and a mount table in the form of
// /proc/self/mountinfo, for file systems whose device number is no block device (btrfs).
// Windows asks the volumes themselves and ignores them.
struct DeviceTables {
  std::u16string blockDevices = u"/sys/dev/block";
  std::u16string mountInfo = u"/proc/self/mountinfo";
};
[[nodiscard]] bool FolderLiesOnSource(std::u16string_view folder, std::u16string_view source,
                                      const DeviceTables& tables);

}  // namespace salvor::os
