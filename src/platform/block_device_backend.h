// What each backend does for the block device's portable part.
#pragma once
#include <cstdint>
#include <string_view>

#include "platform/fs_result.h"

namespace salvor::os {

struct OpenedDevice {
  intptr_t handle = -1;
  uint64_t size = 0;
  uint32_t sectorSize = 512;  // usable; 4096 where a device does not say (aligned for any)
};

// Read-only, shared; `unbuffered` asks the system to read past its cache.
Result<OpenedDevice> OpenDeviceHandle(std::u16string_view path, bool unbuffered);
// One read of whole sectors into an aligned buffer: the count read (0 at the end).
Result<uint32_t> ReadDeviceAt(intptr_t handle, uint64_t offset, uint8_t* buffer, uint32_t size);
void CloseDeviceHandle(intptr_t handle);

}  // namespace salvor::os
