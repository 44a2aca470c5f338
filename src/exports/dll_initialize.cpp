#include "dispatcher/plugin_state.h"
#include "exports/entry_points.h"

using namespace salvor;

int32_t SALVOR_CDECL DllInitialize(const char16_t* workingDirectory, abi::HostTextCallback text,
                                   abi::HostProgressCallback progress) {
  try {
    plugin::SetWorkingDirectory(WString(workingDirectory));
    plugin::SetTextCallback(text);
    plugin::SetProgressCallback(progress);
  } catch (...) {
    // Out of memory while copying the directory: the host only expects 1.
  }
  return 1;
}
