// ParseDateText: a date text as the parse engine writes it, DD.MM.YYYY HH:MM:SS, into a
// FILETIME; 0 when it names no valid moment.
#pragma once
#include "base/wstring.h"
#include "platform/clock.h"

namespace salvor {

os::FileTime ParseDateText(const WString& text);

}  // namespace salvor
