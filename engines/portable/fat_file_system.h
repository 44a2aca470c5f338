// FAT12, FAT16 and FAT32: long names matched to their short entry by its checksum,
// deleted entries (their first letter lost, shown as '_'), a deleted file's content from
// its first cluster through the free clusters after it, the volume label.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "file_system.h"

namespace salvor::portable {

bool IsFatBootSector(const uint8_t* sector);
std::unique_ptr<FileSystem> OpenFat(ImageReader& volume, std::u16string& why);

}  // namespace salvor::portable
