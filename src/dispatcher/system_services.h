// What the dispatcher asks of the system besides threads and locks: the commit that can
// still be made, the error message box, and texts of the system's own.
#pragma once
#include <cstdint>
#include <string_view>

#include "base/wstring.h"

namespace salvor::dispatch {

// Bytes of page file (commit) still available.
uint64_t AvailablePageFileBytes();
void ShowMessageBox(const WString& caption, const WString& text);
// An exception's message, in the thread's ANSI code page, as UTF-16.
WString AnsiToWide(std::string_view text);
// The system's message for the calling thread's last error code.
WString LastErrorMessage();

}  // namespace salvor::dispatch
