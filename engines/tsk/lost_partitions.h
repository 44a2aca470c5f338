// File systems of a disk whose partition table is lost: found by their boot sectors and
// superblocks where partitioning tools put them (1 MiB boundaries, the cylinder
// boundaries of 255 × 63 sectors and 63 sectors after them) and right after each found
// one's end. One read per candidate place, so the scan's time follows the disk's size.
#pragma once
#include <tsk/libtsk.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace salvor::tsk {

struct LostFileSystem {
  uint64_t offset = 0, length = 0;
};

// `opens(offset)` opens the file system at a place that looks like one and gives its
// length in bytes (0: none opens there). `going(bytesDone)` reports the scan's progress
// and returns false to stop it (cancel).
std::vector<LostFileSystem> FindLostFileSystems(TSK_IMG_INFO* image, const std::function<uint64_t(uint64_t)>& opens,
                                                const std::function<bool(uint64_t)>& going);

// Beside a table that lists some partitions (`listed`, offset and length each): the file
// systems that start in the space it leaves, where the next partition would have been
// made (right at a listed partition's end or the disk's first track, at the next 1 MiB,
// cylinder and track boundary after it) and right after each found one. A few reads per
// gap, not a scan of it: a healthy disk's free space costs nothing.
std::vector<LostFileSystem> FindBesideTable(TSK_IMG_INFO* image, const std::vector<LostFileSystem>& listed,
                                            const std::function<uint64_t(uint64_t)>& opens);

}  // namespace salvor::tsk
