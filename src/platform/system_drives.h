// The machine's drives as the system reports them: physical disks with their size,
// model and partition layout, and the lettered volumes with their file system. Windows
// asks the devices themselves; POSIX reports none here (the Sleuth Kit engine lists
// Linux block devices from /sys/block).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace salvor::os {

struct PartitionFacts {
  uint32_t number = 0;  // the system's partition number; 0 for an unused slot or a container
  uint64_t offset = 0, length = 0;
  uint8_t mbrType = 0;  // MBR disks; 0 on GPT
  std::u16string name;  // GPT disks; may be empty
};

struct DiskFacts {
  uint32_t number = 0;
  std::u16string devicePath;
  uint64_t size = 0;
  std::u16string model;
  // Empty when the layout could not be read (this user may not read the disk).
  std::vector<PartitionFacts> partitions;
};

enum class VolumeKind { Fixed, Removable, Cdrom, Network };

struct VolumeExtent {
  uint32_t disk = 0;
  uint64_t offset = 0;
};

struct VolumeFacts {
  char16_t letter = 0;
  VolumeKind kind = VolumeKind::Fixed;
  std::u16string label, fileSystem;  // the file system empty where none is recognised
  uint64_t size = 0;
  std::optional<VolumeExtent> extent;  // where it lies, when on one disk
};

struct SystemDrives {
  std::vector<DiskFacts> disks;     // by number
  std::vector<VolumeFacts> volumes; // by letter
};

SystemDrives ListSystemDrives();
// One disk, for opening one of its partitions; nothing when there is no such disk.
std::optional<DiskFacts> ReadDiskFacts(uint32_t number);

}  // namespace salvor::os
