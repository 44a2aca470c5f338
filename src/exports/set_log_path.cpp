/*
 * Stores the log path that FileRecover requires; no exception reaches the host.
 */
#include "dispatcher/plugin_state.h"
#include "exports/entry_points.h"

using namespace salvor;

void SALVOR_CDECL SetLogPath(const char16_t* logPath) {
  try {
    plugin::SetLogPath(WString(logPath));
  } catch (...) {
  }
}
