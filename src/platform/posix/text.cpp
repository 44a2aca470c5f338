// The ANSI code page of POSIX is UTF-8.
#include "platform/text.h"

#include "platform/utf8.h"

namespace salvor::os {

std::u16string AnsiToUtf16(std::string_view ansi) { return Utf8ToUtf16(ansi); }

std::string Utf16ToAnsi(std::u16string_view text) { return Utf16ToUtf8(text); }

bool IsTextUnicode(const void* data, size_t size) { return LooksLikeUtf16Text(data, size); }

}  // namespace salvor::os
