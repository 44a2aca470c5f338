// The parse engine's StatusText callback: completion words are dropped, every other
// line is reported once per registration, to the command-line text callback or as short
// statuses for the host.
#pragma once
#include "abi/callconv.h"

namespace salvor {

void SALVOR_CDECL ReportStatusText(const char16_t* text);

// Short statuses reach the host only from a silent parse: set by the parse run for the
// parsing thread.
void SetStatusTextForwarded(bool forwarded);

}  // namespace salvor
