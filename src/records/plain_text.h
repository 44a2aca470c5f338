// Texts of plain structures: record strings become BSTRs of exactly their length, and
// BSTRs become record strings up to their first zero character.
#pragma once
#include "base/bstr.h"
#include "base/wstring.h"

namespace salvor {

// Throws std::bad_alloc when the string cannot be allocated.
inline BSTR MarshalText(const WString& text) { return AllocBstr(text.view()); }

// Null gives an empty text.
inline WString UnmarshalText(BSTR b) { return TextOfBstr(b); }

// Field and table texts: a non-null value up to 65535 is the number of a string
// resource of the plug-in rather than an address.
WString UnmarshalResourceText(BSTR b);

// The text of string resource `id` of the plug-in; empty when there is none.
WString PluginStringResource(uint32_t id);

}  // namespace salvor
