// A GUID partition table read by the engine itself, for the one case libtsk gives up on:
// a cut image, where libtsk refuses the whole table because one partition starts past the
// image's end. The partitions that start inside it are still there to read.
#pragma once
#include <tsk/libtsk.h>

#include <cstdint>
#include <vector>

namespace salvor::tsk {

struct GptPartition {
  int number = 0;  // 1-based slot of the entry in the table
  uint64_t offset = 0, length = 0;  // bytes
};

// True when sector 0 holds an MBR whose entries include the GPT's protective one (0xEE).
bool HasProtectiveMbr(TSK_IMG_INFO* img);

// The used entries of the table at LBA 1 (512- or 4096-byte sectors), in slot order;
// empty when there is no valid header there.
std::vector<GptPartition> ReadGptPartitions(TSK_IMG_INFO* img);

}  // namespace salvor::tsk
