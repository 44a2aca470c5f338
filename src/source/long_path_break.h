// A text longer than 100 characters shown to the user gets a line feed right after the
// first backslash at or after its middle (or after its middle character).
#pragma once
#include "base/wstring.h"

namespace salvor {

WString LongPathBreak(const WString& text);

}  // namespace salvor
