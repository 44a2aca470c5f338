// The file system's own copies of its start and of its FAT (engines/shared), found
// through libtsk's image; and what libtsk read through such a copy without saying so.
#pragma once
#include <tsk/libtsk.h>

#include <cstdint>
#include <optional>
#include <string>

#include "shared/boot_copies.h"
#include "shared/fat_copies.h"

namespace salvor::tsk {

using engine::BootCopy;
using engine::FatJudgement;

// libtsk's image as the copies' finders read it (its reads pass the repair overlay).
engine::ImageBytes BytesOf(TSK_IMG_INFO* image);

// What libtsk read through a copy by itself to open `fs` (FAT's backup boot sector), to
// be told like the engine's own repairs; nothing for an undamaged start.
std::optional<std::u16string> LibtskReadThroughCopy(TSK_IMG_INFO* image, const TSK_FS_INFO* fs, uint64_t offset);

}  // namespace salvor::tsk
