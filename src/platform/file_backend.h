// What each backend measures for the portable part of the layer.
#pragma once
#include <cstdint>
#include <string_view>

#include "platform/fault_injection.h"
#include "platform/fs_result.h"

namespace salvor::os {

Result<uint64_t> MeasuredFreeSpace(std::u16string_view directory);
// One level; `ownerOnly` for a directory only this user may enter.
Result<> MakeDirectory(std::u16string_view path, bool ownerOnly);
// The system's code for an injected error (ENOSPC, EIO, EACCES; their Windows twins).
uint32_t InjectedSystemCode(InjectedError error);

}  // namespace salvor::os
