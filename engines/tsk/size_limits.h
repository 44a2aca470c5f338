// Sizes a file system can hold. A size read from a damaged or hostile image is bounded
// by them before anything is reported, allocated or read for it.
#pragma once
#include <tsk/libtsk.h>

#include <cstdint>
#include <optional>
#include <string>

namespace salvor::tsk {

// The bytes of the file system (0 when libtsk does not know them).
uint64_t FileSystemBytes(const TSK_FS_INFO* fs);

// A file's size as reported and read: never negative and never more than its file system
// holds, so one inode with a garbage size cannot ask a recovery for more space than the
// whole source has.
uint64_t HoldableSize(const TSK_FS_INFO* fs, TSK_OFF_T size);

// Why a folder's listing must not be read (libtsk reads a folder's whole size into
// memory before it looks at a single entry), or nothing when its size is plausible.
std::optional<std::u16string> FolderSizeRefusal(const TSK_FS_INFO* fs, const TSK_FS_META* meta);

}  // namespace salvor::tsk
