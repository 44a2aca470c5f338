/*
 * Hands out a file system's free space as byte ranges of the image, less what the given deleted
 * files hold. BlocksOf first walks those files and returns their blocks sorted and disjoint; then
 * libtsk's block walk calls OnFreeBlock, which grows one pending run and flushes it at a gap.
 * Flush relies on both sequences rising, so one index into the owned ranges serves the whole walk.
 * The last run has no gap after it and is flushed once the walk is over.
 */
#include "unallocated_space.h"

#include <algorithm>

#include "contract/engine_exports.h"
#include "size_limits.h"

namespace salvor::tsk {
namespace {

// Extends the last range when the block follows it directly, else opens a new one: 4096-byte
// blocks at 0, 4096 and 12288 give [0, 8192) and [12288, 16384). A fragmented file's blocks may
// jump back, so the ranges are not yet in order.
void AddBlock(std::vector<ByteRange>& ranges, uint64_t begin, uint64_t blockSize) {
  if (!ranges.empty() && ranges.back().end == begin) {
    ranges.back().end += blockSize;
  } else {
    ranges.push_back({begin, begin + blockSize});
  }
}

struct DeletedBlocks {
  std::vector<ByteRange> ranges;
  uint64_t base = 0, blockSize = 0;
};

TSK_WALK_RET_ENUM OnFileBlock(TSK_FS_FILE*, TSK_OFF_T, TSK_DADDR_T addr, char*, size_t, TSK_FS_BLOCK_FLAG_ENUM flags,
                              void* ptr) {
  auto* d = static_cast<DeletedBlocks*>(ptr);
  // Sparse blocks and address 0 are taken as no place on the disk; counted, they would wrongly
  // take the file system's first block out of the free space.
  if ((flags & TSK_FS_BLOCK_FLAG_SPARSE) == 0 && addr != 0) AddBlock(d->ranges, d->base + addr * d->blockSize, d->blockSize);
  return TSK_WALK_CONT;
}

// The blocks of the walk's deleted files, in order and merged.
std::vector<ByteRange> BlocksOf(TSK_FS_INFO* fs, const std::vector<TSK_INUM_T>& files, const uint8_t* cancel,
                                bool* cancelled) {
  DeletedBlocks d;
  d.base = static_cast<uint64_t>(fs->offset);
  d.blockSize = fs->block_size;
  for (TSK_INUM_T meta : files) {
    if (KqCancelRequested(cancel)) {
      *cancelled = true;
      return {};
    }
    TSK_FS_FILE* file = tsk_fs_file_open_meta(fs, nullptr, meta);
    if (file != nullptr && file->meta != nullptr) {
      // As the save does: a garbage size would have libtsk map blocks the file system cannot have.
      file->meta->size = static_cast<TSK_OFF_T>(HoldableSize(fs, file->meta->size));
      tsk_fs_file_walk(file,
                       static_cast<TSK_FS_FILE_WALK_FLAG_ENUM>(TSK_FS_FILE_WALK_FLAG_AONLY | TSK_FS_FILE_WALK_FLAG_SLACK),
                       OnFileBlock, &d);
    }
    if (file != nullptr) tsk_fs_file_close(file);
    tsk_error_reset();
  }
  std::sort(d.ranges.begin(), d.ranges.end(), [](const ByteRange& a, const ByteRange& b) { return a.begin < b.begin; });
  std::vector<ByteRange> merged;
  for (const ByteRange& r : d.ranges) {
    if (!merged.empty() && r.begin <= merged.back().end) {
      // Two files may claim the same blocks, so a range can lie wholly inside the one before it;
      // the max keeps the end from moving back.
      merged.back().end = std::max(merged.back().end, r.end);
    } else {
      merged.push_back(r);
    }
  }
  return merged;
}

struct FreeWalk {
  const std::function<bool(const ByteRange&, double)>* each;
  const std::vector<ByteRange>* owned;
  size_t ownedAt = 0;  // runs come in order: the first owned range that may still matter
  ByteRange run;
  uint64_t base = 0, blockSize = 0, firstBlock = 0, blocks = 1;
  const uint8_t* cancel = nullptr;
  bool stopped = false;

  double Walked(TSK_DADDR_T block) const {
    return std::min(1.0, static_cast<double>(block - firstBlock) / static_cast<double>(blocks));
  }

  // Hands the run over, less what deleted files hold.
  bool Flush(double walked) {
    if (run.begin == run.end) return true;
    ByteRange left = run;
    run = {};
    const std::vector<ByteRange>& o = *owned;
    while (ownedAt < o.size() && o[ownedAt].end <= left.begin) ++ownedAt;
    // With the run [0, 100) and owned [20, 40) and [60, 120), `each` gets [0, 20) and [40, 60),
    // then the begin moves to 120 and nothing is left. `ownedAt` stays where it is, since [60,
    // 120) may cut the next run too.
    for (size_t k = ownedAt; k < o.size() && o[k].begin < left.end && left.begin < left.end; ++k) {
      if (o[k].begin > left.begin && !(*each)({left.begin, o[k].begin}, walked)) return false;
      left.begin = std::max(left.begin, o[k].end);
    }
    return left.begin >= left.end || (*each)(left, walked);
  }
};

TSK_WALK_RET_ENUM OnFreeBlock(const TSK_FS_BLOCK* block, void* ptr) {
  auto* w = static_cast<FreeWalk*>(ptr);
  if (KqCancelRequested(w->cancel)) {
    w->stopped = true;
    return TSK_WALK_STOP;
  }
  const uint64_t begin = w->base + block->addr * w->blockSize;
  if (w->run.end == begin && w->run.begin != w->run.end) {
    w->run.end += w->blockSize;
    return TSK_WALK_CONT;
  }
  if (!w->Flush(w->Walked(block->addr))) {
    w->stopped = true;
    return TSK_WALK_STOP;
  }
  w->run = {begin, begin + w->blockSize};
  return TSK_WALK_CONT;
}

}  // namespace

bool ForEachUnallocatedRun(TSK_FS_INFO* fs, const std::vector<TSK_INUM_T>& deletedFiles, const uint8_t* cancel,
                           const std::function<bool(const ByteRange& run, double walked)>& each) {
  if (fs->block_size == 0) return true;
  bool cancelled = false;
  const std::vector<ByteRange> owned = BlocksOf(fs, deletedFiles, cancel, &cancelled);
  if (cancelled) return false;
  FreeWalk w;
  w.each = &each;
  w.owned = &owned;
  w.base = static_cast<uint64_t>(fs->offset);
  w.blockSize = fs->block_size;
  w.cancel = cancel;
  // A cut image ends before its file system: blocks past the end hold nothing to read.
  const TSK_DADDR_T last = std::min(fs->last_block, fs->last_block_act);
  w.firstBlock = fs->first_block;
  // A `last` below the first block would wrap the subtraction, and a full 64-bit range the + 1;
  // either way the count becomes 1, so Walked does not divide by zero.
  w.blocks = std::max<uint64_t>(last >= fs->first_block ? last - fs->first_block + 1 : 1, 1);
  if (tsk_fs_block_walk(fs, fs->first_block, last,
                        static_cast<TSK_FS_BLOCK_WALK_FLAG_ENUM>(TSK_FS_BLOCK_WALK_FLAG_UNALLOC | TSK_FS_BLOCK_WALK_FLAG_AONLY),
                        OnFreeBlock, &w) != 0) {
    tsk_error_reset();
  }
  // After a stop the pending run is dropped, not handed over: `each` has refused more or the
  // caller has cancelled.
  if (w.stopped) return false;
  return w.Flush(1.0);
}

}  // namespace salvor::tsk
