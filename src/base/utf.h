// UTF-8 <-> UTF-16 without undefined behaviour on bad input: invalid bytes and lone
// surrogates become U+FFFD.
#pragma once
#include <string>
#include <string_view>

namespace salvor {

std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

}  // namespace salvor
