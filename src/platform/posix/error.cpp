#include "platform/error.h"

#include <cerrno>

namespace salvor::os {

uint32_t LastSystemError() { return static_cast<uint32_t>(errno); }

}  // namespace salvor::os
