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
// Whether the code says that a name (one component) is longer than the file system takes.
bool IsNameTooLongError(uint32_t code);

}  // namespace salvor::os
