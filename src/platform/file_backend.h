// What each backend measures for file.cpp.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/fs_result.h"

namespace salvor::os {

std::optional<uint64_t> MeasuredFreeSpace(std::u16string_view directory);
// One level; `ownerOnly` for a directory only this user may enter.
FsResult MakeDirectory(std::u16string_view path, bool ownerOnly);

}  // namespace salvor::os
