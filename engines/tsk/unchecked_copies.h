// Files read through a copy that nothing confirms, so that each is marked where it is
// saved: chains of the second FAT where it differs from the first, MFT records taken
// from $MFTMirr, inodes found through backup group descriptors without a checksum. A
// copy of a whole volume's start (a boot sector, a superblock) is told once, for the
// volume, not file by file.
#pragma once
#include <tsk/libtsk.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace salvor::tsk {

class UncheckedCopies {
 public:
  // The FAT at `fsOffset` is read through its second copy; `differing[c]` is set for each
  // cluster whose entry the first copy gives otherwise.
  void AddFatChains(uint64_t fsOffset, std::vector<bool> differing, uint64_t dataStart, uint64_t clusterBytes);
  // Files whose meta address lies in one of `ranges` (first, last) were read through a
  // copy, told as `told` ("its MFT record was read through $MFTMirr …").
  void AddMetaRanges(uint64_t fsOffset, std::vector<std::pair<uint64_t, uint64_t>> ranges, std::u16string told);

  // What `file` of the file system at `fsOffset` was read through, when it was.
  std::optional<std::u16string> Of(uint64_t fsOffset, const TSK_FS_INFO* fs, TSK_FS_FILE* file) const;

 private:
  struct FatChains {
    std::vector<bool> differing;
    uint64_t dataStart = 0, clusterBytes = 0;
  };
  struct MetaRanges {
    std::vector<std::pair<uint64_t, uint64_t>> ranges;
    std::u16string told;
  };
  std::map<uint64_t, FatChains> fat_;
  std::map<uint64_t, std::vector<MetaRanges>> meta_;
};

}  // namespace salvor::tsk
