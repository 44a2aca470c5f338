// The label a file system gives itself, where libtsk lets us read it.
#pragma once
#include <tsk/libtsk.h>

#include <string>
#include <string_view>

namespace salvor::tsk {

// FAT and exFAT: the root folder's label entry (FAT: the boot sector's when the root
// folder cannot be read); NTFS: $Volume's name; ext2/3/4: the superblock; ISO 9660: the
// volume identifier (Joliet's first). Trimmed; empty when there is none.
std::u16string ReadVolumeLabel(TSK_FS_INFO* fs);

// libtsk lists a FAT volume label as a root entry named "<label> (Volume Label Entry)".
inline constexpr std::string_view kFatLabelEntrySuffix = " (Volume Label Entry)";

}  // namespace salvor::tsk
