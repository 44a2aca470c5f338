/*
 * Keeps the host's choice as plug-in state, with any nonzero byte meaning true.
 */
#include "dispatcher/plugin_state.h"
#include "exports/entry_points.h"

using namespace salvor;

void SALVOR_CDECL UseExternStatusStrings(uint8_t use) { plugin::SetExternStatusStrings(use != 0); }
