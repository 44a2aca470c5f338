// The host callback: one per process, stored by the dispatcher's construction and
// cleared when it closes, so nothing reaches the host after closing began.
#pragma once
#include "abi/plugin_exports.h"

namespace salvor {

void SetHostCallback(abi::HostQueryCallback callback);
abi::HostQueryCallback CurrentHostCallback();
// Whether a host's window sees what is handed over: the pauses that give it time to show
// the last progress are for nobody without one (a command-line recovery).
bool HostCallbackRegistered();

}  // namespace salvor
