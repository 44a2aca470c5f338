#include "platform/error.h"

#include <windows.h>

namespace salvor::os {

uint32_t LastSystemError() { return GetLastError(); }

}  // namespace salvor::os
