// A file system's own copies of the structures it cannot open without: FAT32's backup
// boot sector, NTFS's at the volume's end, ext2/3/4's backup superblocks. A copy is
// taken only when its own fields place it where it was found.
#pragma once
#include <tsk/libtsk.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace salvor::tsk {

struct LaidBytes {
  uint64_t at = 0;    // image offset the copy is laid over (the damaged primary)
  std::string bytes;  // the copy
};

struct BootCopy {
  std::vector<LaidBytes> laid;
  std::u16string told;  // "primary superblock unreadable; read through the copy in group 1"
  // The meta addresses (first, last) read through it that no checksum confirms, and how
  // their files are marked.
  std::vector<std::pair<uint64_t, uint64_t>> uncheckedMeta;
  std::u16string uncheckedTold;
};

// The copies that may stand for the damaged start of the file system at `offset`, whose
// place is `length` bytes long, in the order to try. Copies found and refused have their
// reasons added to `refused` ("the copy in group 1 names group 7").
std::vector<BootCopy> FindBootCopies(TSK_IMG_INFO* image, uint64_t offset, uint64_t length,
                                     std::vector<std::u16string>* refused);

// What libtsk read through a copy by itself to open `fs` (FAT's backup boot sector), to
// be told like the engine's own repairs; nothing for an undamaged start.
std::optional<std::u16string> LibtskReadThroughCopy(TSK_IMG_INFO* image, const TSK_FS_INFO* fs, uint64_t offset);

}  // namespace salvor::tsk
