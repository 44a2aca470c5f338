/*
 * Works out the cluster grid of an open file system: cluster size, where the first cluster lies in
 * the image, where the file system ends, and a test for free space. ClustersOf takes libtsk's
 * blocks as clusters, but for FAT types HeapOf computes size and start from the boot sector. A
 * zero cluster size from HeapOf leaves the layout at its defaults.
 */
#include "fs_clusters.h"

#include <cstdint>

namespace salvor::tsk {
namespace {

uint64_t Le(const uint8_t* p, int bytes) {
  uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= uint64_t{p[i]} << (8 * i);
  return v;
}

struct Heap {
  uint64_t offset = 0, clusterBytes = 0;  // offset: of the first cluster, in the file system
};

// Where the cluster heap starts and the size of a cluster, from the boot sector.
Heap HeapOf(TSK_FS_INFO* fs) {
  uint8_t boot[512];
  if (tsk_fs_read(fs, 0, reinterpret_cast<char*>(boot), sizeof boot) != static_cast<ssize_t>(sizeof boot)) return {};
  if (fs->ftype == TSK_FS_TYPE_EXFAT) {
    const unsigned sectorShift = boot[108], clusterShift = boot[109];
    // The sector shift is checked first, since 25 - sectorShift is unsigned and would wrap; shifts
    // of 9 and 3 give 4096-byte clusters.
    if (sectorShift < 9 || sectorShift > 12 || clusterShift > 25 - sectorShift) return {};
    return {Le(boot + 88, 4) << sectorShift, uint64_t{1} << (sectorShift + clusterShift)};
  }
  const uint64_t sector = Le(boot + 11, 2), perCluster = boot[13];
  const uint64_t fatSectors = Le(boot + 22, 2) != 0 ? Le(boot + 22, 2) : Le(boot + 36, 4);
  // Rounds the 32-byte root entries up to whole sectors: 512 entries with 512-byte sectors take
  // 32. A zero sector size is rejected only on the next line, so it must not reach this division.
  const uint64_t rootSectors = sector == 0 ? 0 : (Le(boot + 17, 2) * 32 + sector - 1) / sector;
  if (sector < 512 || sector > 4096 || perCluster == 0) return {};
  return {(Le(boot + 14, 2) + boot[16] * fatSectors + rootSectors) * sector, sector * perCluster};
}

}  // namespace

carve::ClusterLayout ClustersOf(TSK_FS_INFO* fs) {
  carve::ClusterLayout layout;
  if (fs->block_size == 0 || fs->block_getflags == nullptr) return layout;
  const uint64_t base = static_cast<uint64_t>(fs->offset);
  const uint64_t blockSize = fs->block_size;
  Heap heap{0, blockSize};
  if (TSK_FS_TYPE_ISFAT(fs->ftype)) heap = HeapOf(fs);
  if (heap.clusterBytes == 0) return layout;
  layout.bytes = heap.clusterBytes;
  layout.origin = base + heap.offset;
  layout.end = base + (static_cast<uint64_t>(fs->last_block) + 1) * blockSize;
  // Keeps the raw fs pointer, so isFree must not be called once fs is closed.
  layout.isFree = [fs, base, blockSize](uint64_t imageOffset) {
    if (imageOffset < base) return false;
    const TSK_DADDR_T block = (imageOffset - base) / blockSize;
    if (block > fs->last_block) return false;
    return (fs->block_getflags(fs, block) & TSK_FS_BLOCK_FLAG_UNALLOC) != 0;
  };
  return layout;
}

}  // namespace salvor::tsk
