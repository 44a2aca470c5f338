// What the save of a symbolic link needs of the source and of the output.
#pragma once
#include <tsk/libtsk.h>

#include <optional>
#include <string>

namespace salvor::tsk {

// The target a link found in a source holds: untrusted text, cut at its first NUL and
// at PATH_MAX. Nothing, with the reason, when it cannot be read.
std::optional<std::string> LinkTarget(TSK_FS_INFO* fs, TSK_FS_FILE* link, std::u16string& reason);

// The output's file system makes no symbolic links (a FAT stick on Linux): the link is
// not recovered, the recovery goes on.
bool OutputRefusesLinks(int error);

}  // namespace salvor::tsk
