// Reading the texts of an engine's element record, which is untrusted: inline texts
// only within their fields, a null name as the empty name.
#pragma once
#include <string_view>

#include "contract/ug_element.h"

namespace salvor {

// Up to the first zero character, at most 127 (attributes) or 31 (dates) characters.
std::u16string_view ElementAttributes(const UGElement& e);
std::u16string_view ElementCreated(const UGElement& e);
std::u16string_view ElementModified(const UGElement& e);
std::u16string_view ElementName(const UGElement& e);

// Text with every character of `chars` removed from both ends.
std::u16string_view TrimBoth(std::u16string_view text, std::u16string_view chars);
// White space as the date texts know it: blank, tab, line ends, vertical tab, form feed.
inline constexpr std::u16string_view kWhiteSpace = u" \t\r\n\v\f";

}  // namespace salvor
