// The running process.
#pragma once
#include <cstdint>

namespace salvor::os {

uint32_t CurrentProcessId();

}  // namespace salvor::os
