#include "exfat_file_system.h"
namespace salvor::portable {
bool IsExFatBootSector(const uint8_t*) { return false; }
std::unique_ptr<FileSystem> OpenExFat(ImageReader&, std::u16string& why) { why = u"exFAT is not read yet"; return nullptr; }
}
