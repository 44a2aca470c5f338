#include "dispatcher/plugin_state.h"
#include "exports/entry_points.h"

using namespace salvor;

// The byte stays the host's: it is read, never written.
void SALVOR_CDECL SetBreakFlag(const uint8_t* breakFlag) { plugin::SetBreakFlag(breakFlag); }
