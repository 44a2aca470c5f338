// NTFS: the MFT read through its own runs, update-sequence fixups, attribute lists,
// resident and non-resident data, sparse and LZNT1-compressed runs, the initialized
// size, hard links, records no longer in use (deleted files), orphans, named streams.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "file_system.h"

namespace salvor::portable {

bool IsNtfsBootSector(const uint8_t* sector);
std::unique_ptr<FileSystem> OpenNtfs(ImageReader& volume, std::u16string& why);

}  // namespace salvor::portable
