// Where carving looks in a file system: its unallocated blocks, in runs, less the blocks
// of the deleted files the walk reported (their content is recovered by the walk already).
#pragma once
#include <tsk/libtsk.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "carve/signature_scan.h"

namespace salvor::tsk {

// Image byte ranges, in order; nothing when the cancel byte stopped it.
std::optional<std::vector<ByteRange>> UnallocatedRanges(TSK_FS_INFO* fs, const std::vector<TSK_INUM_T>& deletedFiles,
                                                        const uint8_t* cancel);

// `from` without the parts that `taken` covers (both in order, `taken` may overlap).
std::vector<ByteRange> Subtract(const std::vector<ByteRange>& from, std::vector<ByteRange> taken);

}  // namespace salvor::tsk
