// A file system's own copies of the structures it cannot open without: FAT32's backup
// boot sector, NTFS's at the volume's end, ext2/3/4's backup superblocks. A copy is
// taken only when its own fields place it where it was found.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shared/image_bytes.h"

namespace salvor::engine {

struct LaidBytes {
  uint64_t at = 0;
  std::string bytes;
};

struct BootCopy {
  uint64_t at = 0;     // image offset the copy is laid over (the damaged primary)
  std::string bytes;   // the copy
  std::u16string told;  // "primary superblock unreadable; read through the copy in group 1"
  // Further places laid with it (an ext superblock's group descriptors).
  std::vector<LaidBytes> more = {};
  // The meta addresses (first, last) read through it that no checksum confirms, and how
  // their files are marked.
  std::vector<std::pair<uint64_t, uint64_t>> uncheckedMeta = {};
  std::u16string uncheckedTold = {};
};

// The copies that may stand for the damaged start of the file system at `offset`, whose
// place is `length` bytes long, in the order to try. Copies found and refused have their
// reasons added to `refused` ("the copy in group 1 names group 7"). Without `ext`, no
// ext2/3/4 superblock is looked for (an engine that does not read those file systems).
std::vector<BootCopy> FindBootCopies(const ImageBytes& image, uint64_t offset, uint64_t length,
                                     std::vector<std::u16string>* refused, bool ext = true);

}  // namespace salvor::engine
