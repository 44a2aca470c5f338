// Text in the ANSI code page (POSIX: UTF-8) and the Unicode-text test.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace salvor::os {

std::u16string AnsiToUtf16(std::string_view ansi);
// Characters the code page lacks become its default character.
std::string Utf16ToAnsi(std::u16string_view text);

// True when the bytes look like UTF-16LE text: IsTextUnicode on Windows, the heuristic
// of text_unicode.cpp on POSIX.
bool IsTextUnicode(const void* data, size_t size);

// The POSIX heuristic itself, portable so both targets can test it.
bool LooksLikeUtf16Text(const void* data, size_t size);

}  // namespace salvor::os
