// GetDrives: the machine's drives for partition scanning, into the host's records.
#include "abi/plugin_exports.h"
#include "source/drive_list.h"

extern "C" uint8_t SALVOR_CDECL GetDrives(void* driveRecords);

namespace salvor::exports_check {
inline constexpr abi::GetDrivesFn kGetDrives = &GetDrives;
}  // namespace salvor::exports_check

uint8_t SALVOR_CDECL GetDrives(void* driveRecords) {
  try {
    return salvor::ListDrives(static_cast<salvor::DriveRecord*>(driveRecords));
  } catch (...) {
    // Only the engine's loading can get here (an error line that could not be written):
    // nothing was listed, and nothing crosses the export.
    return 0;
  }
}
