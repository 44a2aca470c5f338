// What of a file or a folder lies in the areas the image's map marks unread: the image
// holds zeros there, which libtsk reads as if they were the file's bytes.
#pragma once
#include <tsk/libtsk.h>

#include <cstdint>
#include <optional>
#include <string>

#include "shared/unread_areas.h"

namespace salvor::tsk {

// The unread parts of the first `size` bytes of a file's attribute (type 0: its default
// data); nothing when it lies wholly in read areas, is resident, or no map was told.
std::optional<engine::UnreadParts> UnreadContentOf(const engine::UnreadAreas* areas, TSK_FS_INFO* fs,
                                                   TSK_FS_FILE* file, uint32_t attributeType, uint16_t attributeId,
                                                   uint64_t size);

// Why the entries of the folder at `meta` are not to be trusted: its record, or some of
// the blocks that hold its entries, lie in unread areas. Nothing when all were read.
std::optional<std::u16string> UnreadFolderReason(const engine::UnreadAreas* areas, TSK_FS_INFO* fs, TSK_INUM_T meta);

// Why what is told of the file at `meta` (its size, times, where its content is) may be
// wrong, or why it cannot be loaded: its record (an NTFS MFT record, an ext2/3/4 inode)
// lies in an unread area.
std::optional<std::u16string> UnreadRecordReason(const engine::UnreadAreas* areas, TSK_FS_INFO* fs, TSK_INUM_T meta);

}  // namespace salvor::tsk
