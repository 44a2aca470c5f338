/*
 * Remembers, by file system offset, which clusters and meta addresses were read through an
 * unconfirmed copy, and tells whether a given file is among them. Of tries the meta address first
 * and, when no range holds it, follows the runs of the file's default data through the FAT's
 * differing clusters, where one hit is enough.
 */
#include "unchecked_copies.h"

namespace salvor::tsk {

void UncheckedCopies::AddFatChains(uint64_t fsOffset, std::vector<bool> differing, uint64_t dataStart,
                                   uint64_t clusterBytes) {
  // Of divides by the cluster size, so a zero must not be stored.
  if (clusterBytes == 0) return;
  fat_[fsOffset] = {std::move(differing), dataStart, clusterBytes};
}

void UncheckedCopies::AddMetaRanges(uint64_t fsOffset, std::vector<std::pair<uint64_t, uint64_t>> ranges,
                                    std::u16string told) {
  if (!ranges.empty()) meta_[fsOffset].push_back({std::move(ranges), std::move(told)});
}

std::optional<std::u16string> UncheckedCopies::Of(uint64_t fsOffset, const TSK_FS_INFO* fs, TSK_FS_FILE* file) const {
  if (file == nullptr || file->meta == nullptr) return std::nullopt;
  if (auto found = meta_.find(fsOffset); found != meta_.end()) {
    for (const MetaRanges& m : found->second) {
      for (const auto& [first, last] : m.ranges) {
        if (file->meta->addr >= first && file->meta->addr <= last) return m.told;
      }
    }
  }
  auto chains = fat_.find(fsOffset);
  if (chains == fat_.end()) return std::nullopt;
  const FatChains& f = chains->second;
  const TSK_FS_ATTR* data = tsk_fs_file_attr_get(file);
  if (data == nullptr || !(data->flags & TSK_FS_ATTR_NONRES)) {
    tsk_error_reset();
    return std::nullopt;
  }
  for (const TSK_FS_ATTR_RUN* run = data->nrd.run; run != nullptr; run = run->next) {
    if (run->flags & (TSK_FS_ATTR_RUN_FLAG_FILLER | TSK_FS_ATTR_RUN_FLAG_SPARSE)) continue;
    const uint64_t start = fsOffset + static_cast<uint64_t>(run->addr) * fs->block_size;
    const uint64_t end = start + static_cast<uint64_t>(run->len) * fs->block_size;
    // A run that starts before the data area has no cluster number, and the subtraction below
    // would wrap.
    if (start < f.dataStart || end <= start) continue;
    // Clusters are numbered from 2 and `end` is exclusive, hence the - 1: with 4096-byte clusters,
    // a run from 8192 to 16384 bytes past `dataStart` covers clusters 4 and 5.
    for (uint64_t c = (start - f.dataStart) / f.clusterBytes + 2; c <= (end - 1 - f.dataStart) / f.clusterBytes + 2; ++c) {
      if (c >= f.differing.size()) break;
      if (f.differing[c]) return u"its chain was read through the second FAT, which no checksum confirms";
    }
  }
  return std::nullopt;
}

}  // namespace salvor::tsk
