// ext2/3/4's backups of its superblock and group descriptors: in groups 1, 3, 5, 7, 9,
// 25, 27, 49 … of the sparse layout, or with sparse_super2 only in the two groups the
// superblock names. A backup is taken only when its own fields place it where it was
// found, its checksum holds where the file system keeps one, and the descriptors it
// brings hold together.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shared/boot_copies.h"
#include "shared/image_bytes.h"

namespace salvor::engine {

// The copies that may stand for the damaged primary superblock of the file system at
// `offset`, in its place of `length` bytes: each brings its group's descriptors too
// where the primary ones are damaged. Refused copies add their reasons to `refused`.
void ExtSuperblockCopies(const ImageBytes& image, uint64_t offset, uint64_t length, std::vector<BootCopy>* copies,
                         std::vector<std::u16string>* refused);

// For an ext file system that opened: the backup descriptors to lay over its primary
// ones when those are damaged (a table outside the file system, a failed checksum);
// nothing when they hold or no backup does.
std::optional<BootCopy> ExtDescriptorCopy(const ImageBytes& image, uint64_t offset, uint64_t length);

}  // namespace salvor::engine
