#include "platform/process.h"

#include <windows.h>

namespace salvor::os {

uint32_t CurrentProcessId() { return GetCurrentProcessId(); }

}  // namespace salvor::os
