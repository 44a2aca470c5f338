#include "unallocated_space.h"

#include <algorithm>

#include "contract/engine_exports.h"
#include "size_limits.h"

namespace salvor::tsk {
namespace {

struct Collect {
  std::vector<ByteRange> ranges;
  uint64_t base = 0, blockSize = 0;
  const uint8_t* cancel = nullptr;
  bool cancelled = false;

  void Add(TSK_DADDR_T block) {
    const uint64_t begin = base + block * blockSize;
    if (!ranges.empty() && ranges.back().end == begin) {
      ranges.back().end += blockSize;
    } else {
      ranges.push_back({begin, begin + blockSize});
    }
  }
};

TSK_WALK_RET_ENUM OnFreeBlock(const TSK_FS_BLOCK* block, void* ptr) {
  auto* c = static_cast<Collect*>(ptr);
  // The flag is read every 64 Ki blocks: the walk gives millions of them.
  if ((block->addr & 0xFFFF) == 0 && KqCancelRequested(c->cancel)) {
    c->cancelled = true;
    return TSK_WALK_STOP;
  }
  c->Add(block->addr);
  return TSK_WALK_CONT;
}

TSK_WALK_RET_ENUM OnFileBlock(TSK_FS_FILE*, TSK_OFF_T, TSK_DADDR_T addr, char*, size_t, TSK_FS_BLOCK_FLAG_ENUM flags,
                              void* ptr) {
  if ((flags & TSK_FS_BLOCK_FLAG_SPARSE) == 0 && addr != 0) static_cast<Collect*>(ptr)->Add(addr);
  return TSK_WALK_CONT;
}

}  // namespace

std::vector<ByteRange> Subtract(const std::vector<ByteRange>& from, std::vector<ByteRange> taken) {
  std::sort(taken.begin(), taken.end(), [](const ByteRange& a, const ByteRange& b) { return a.begin < b.begin; });
  std::vector<ByteRange> left;
  size_t t = 0;
  for (ByteRange r : from) {
    while (t < taken.size() && taken[t].end <= r.begin) ++t;
    for (size_t k = t; k < taken.size() && taken[k].begin < r.end && r.begin < r.end; ++k) {
      if (taken[k].begin > r.begin) left.push_back({r.begin, taken[k].begin});
      r.begin = std::max(r.begin, taken[k].end);
    }
    if (r.begin < r.end) left.push_back(r);
  }
  return left;
}

std::optional<std::vector<ByteRange>> UnallocatedRanges(TSK_FS_INFO* fs, const std::vector<TSK_INUM_T>& deletedFiles,
                                                        const uint8_t* cancel) {
  Collect free;
  free.base = static_cast<uint64_t>(fs->offset);
  free.blockSize = fs->block_size;
  free.cancel = cancel;
  if (fs->block_size == 0) return std::vector<ByteRange>{};
  // A cut image ends before its file system: blocks past the end hold nothing to read.
  const TSK_DADDR_T last = std::min(fs->last_block, fs->last_block_act);
  if (tsk_fs_block_walk(fs, fs->first_block, last,
                        static_cast<TSK_FS_BLOCK_WALK_FLAG_ENUM>(TSK_FS_BLOCK_WALK_FLAG_UNALLOC | TSK_FS_BLOCK_WALK_FLAG_AONLY),
                        OnFreeBlock, &free) != 0) {
    tsk_error_reset();
  }
  if (free.cancelled) return std::nullopt;

  Collect owned;
  owned.base = free.base;
  owned.blockSize = free.blockSize;
  for (TSK_INUM_T meta : deletedFiles) {
    if (KqCancelRequested(cancel)) return std::nullopt;
    TSK_FS_FILE* file = tsk_fs_file_open_meta(fs, nullptr, meta);
    if (file != nullptr && file->meta != nullptr) {
      // As the save does: a garbage size would have libtsk map blocks the file system cannot have.
      file->meta->size = static_cast<TSK_OFF_T>(HoldableSize(fs, file->meta->size));
      tsk_fs_file_walk(file, static_cast<TSK_FS_FILE_WALK_FLAG_ENUM>(TSK_FS_FILE_WALK_FLAG_AONLY | TSK_FS_FILE_WALK_FLAG_SLACK),
                       OnFileBlock, &owned);
    }
    if (file != nullptr) tsk_fs_file_close(file);
    tsk_error_reset();
  }
  return Subtract(free.ranges, std::move(owned.ranges));
}

}  // namespace salvor::tsk
