#include "ntfs_file_system.h"
namespace salvor::portable {
bool IsNtfsBootSector(const uint8_t*) { return false; }
std::unique_ptr<FileSystem> OpenNtfs(ImageReader&, std::u16string& why) { why = u"NTFS is not read yet"; return nullptr; }
}
