#include "dispatcher/plugin_state.h"
#include "exports/entry_points.h"
#include "support/log_directory.h"

using namespace salvor;

int32_t SALVOR_CDECL DllInitialize(const char16_t* workingDirectory, abi::HostTextCallback text,
                                   abi::HostProgressCallback progress) {
  try {
    const WString directory(workingDirectory);
    plugin::SetWorkingDirectory(directory);
    SetWorkingDirectory(directory.view());  // where logs go when the plug-in's directory is not writable
    plugin::SetTextCallback(text);
    plugin::SetProgressCallback(progress);
  } catch (...) {
    // Out of memory while copying the directory: the host only expects 1.
  }
  return 1;
}
