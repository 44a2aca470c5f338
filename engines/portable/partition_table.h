// The partitions of a disk: MBR with its extended and logical partitions, or GPT (the
// primary header, else the backup at the disk's end), with 512- or 4096-byte sectors.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "image_reader.h"

namespace salvor::portable {

struct Partition {
  uint64_t offset = 0, length = 0;  // bytes
};

struct PartitionScan {
  std::vector<Partition> partitions;  // by their start on the disk
  // Parts of a table that lie or cannot be read: (where, why).
  std::vector<std::pair<std::u16string, std::u16string>> problems;
  // Parts read through a copy of their own (the backup GPT): (where, what).
  std::vector<std::pair<std::u16string, std::u16string>> repairs;
};

// Whether a file system starts at that offset of the disk: how an MBR's sector size is
// told (its entries count in sectors, and nothing in it says how large one is).
using FileSystemProbe = std::function<bool(uint64_t offset)>;

PartitionScan FindPartitions(ImageReader& disk, const FileSystemProbe& probe);

}  // namespace salvor::portable
