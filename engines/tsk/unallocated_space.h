// Where carving looks in a file system: its unallocated blocks, in runs, less the blocks
// of the deleted files the walk reported (their content is recovered by the walk already).
#pragma once
#include <tsk/libtsk.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "carve/signature_scan.h"

namespace salvor::tsk {

using carve::ByteRange;
using carve::Subtract;

// Calls `each` with every run of unallocated bytes, in order, as libtsk's block walk
// finds it (nothing is collected: a file system whose free space is in millions of pieces
// costs no memory for them), with the share of the file system's blocks walked so far.
// `each` returns false to stop. False when stopped, by `each` or the cancel byte.
bool ForEachUnallocatedRun(TSK_FS_INFO* fs, const std::vector<TSK_INUM_T>& deletedFiles, const uint8_t* cancel,
                           const std::function<bool(const ByteRange& run, double walked)>& each);

}  // namespace salvor::tsk
