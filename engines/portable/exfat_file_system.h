// exFAT: file, stream and name entries, NoFatChain files, the up-case table's place,
// deleted entries; its own metadata (bitmap, up-case table, label) is no user file.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "file_system.h"

namespace salvor::portable {

bool IsExFatBootSector(const uint8_t* sector);
std::unique_ptr<FileSystem> OpenExFat(ImageReader& volume, std::u16string& why);

}  // namespace salvor::portable
