// The host callback: one per process, stored by the dispatcher's construction and
// cleared when it closes, so nothing reaches the host after closing began.
#pragma once
#include "abi/plugin_exports.h"

namespace salvor {

void SetHostCallback(abi::HostQueryCallback callback);
abi::HostQueryCallback CurrentHostCallback();

}  // namespace salvor
