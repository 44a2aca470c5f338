#include "platform/process.h"

#include <unistd.h>

namespace salvor::os {

uint32_t CurrentProcessId() { return static_cast<uint32_t>(getpid()); }

}  // namespace salvor::os
