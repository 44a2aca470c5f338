// OLE Automation strings for the plain structures of records. On Windows these are the
// system's own (oleaut32); elsewhere the same layout of our own: a 32-bit byte length in
// front of the characters, then a terminating zero character; embedded zeros are kept.
#pragma once
#include <cstdint>
#include <string_view>

#include "base/wstring.h"
#include "platform/bstr.h"

namespace salvor {

// The text of a BSTR as a record reads it: null gives an empty text; otherwise the
// characters up to the first zero character.
WString TextOfBstr(BSTR b);

// A BSTR with exactly the string's length (embedded zeros included); throws
// std::bad_alloc when the system cannot allocate it.
BSTR AllocBstr(std::u16string_view text);

}  // namespace salvor
