// UTF-8 <-> UTF-16 without undefined behaviour on bad input: every invalid byte sequence
// (overlong forms, surrogate code points, values above U+10FFFF, truncated sequences) and
// every lone surrogate becomes U+FFFD. Portable: the POSIX backend's ANSI code page is
// UTF-8, and the base string converts with it too.
#pragma once
#include <string>
#include <string_view>

namespace salvor {

std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

}  // namespace salvor
