// The label a file system gives itself, where libtsk lets us read it.
#pragma once
#include <tsk/libtsk.h>

#include <string>
#include <string_view>

namespace salvor::tsk {

// FAT: the root folder's label entry; NTFS: $Volume's name; ext2/3/4: the superblock.
// Trimmed; empty when there is none.
std::u16string ReadVolumeLabel(TSK_FS_INFO* fs);

// libtsk lists a FAT volume label as a root entry named "<label> (Volume Label Entry)".
inline constexpr std::string_view kFatLabelEntrySuffix = " (Volume Label Entry)";

}  // namespace salvor::tsk
