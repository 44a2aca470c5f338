// What each backend measures for system.cpp.
#pragma once
#include <cstdint>
#include <optional>

namespace salvor::os {

std::optional<uint64_t> MeasuredAvailablePageFile();

}  // namespace salvor::os
