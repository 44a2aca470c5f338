/*
 * Looks up no drives: callers get a default-constructed result or nullopt, whatever the number.
 */
#include "platform/system_drives.h"

namespace salvor::os {

SystemDrives ListSystemDrives() { return {}; }

std::optional<DiskFacts> ReadDiskFacts(uint32_t /*number*/) { return std::nullopt; }

}  // namespace salvor::os
