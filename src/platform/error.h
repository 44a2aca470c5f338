// The calling thread's last system error code (GetLastError on Windows, errno on POSIX),
// for the messages that report one.
#pragma once
#include <cstdint>
#include <string>

namespace salvor::os {

uint32_t LastSystemError();
// The system's text for an error code (FormatMessageW; POSIX: strerror), without a
// trailing line break; empty when the system has none.
std::u16string SystemErrorMessage(uint32_t code);
// Whether the code says that the file system takes no such name (a FAT or NTFS volume
// on Linux refuses ':' or '?').
bool IsNameRefusedError(uint32_t code);

}  // namespace salvor::os
