// What each backend measures for file.cpp.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace salvor::os {

std::optional<uint64_t> MeasuredFreeSpace(std::u16string_view directory);

}  // namespace salvor::os
