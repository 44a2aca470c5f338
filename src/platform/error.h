// The calling thread's last system error code (GetLastError on Windows, errno on POSIX),
// for the messages that report one.
#pragma once
#include <cstdint>

namespace salvor::os {

uint32_t LastSystemError();

}  // namespace salvor::os
