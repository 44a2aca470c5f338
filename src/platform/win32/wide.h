// UTF-16 text at the Windows API boundary: char16_t and wchar_t are the same 16 bits
// there, so only the pointer type changes.
#pragma once
#include <string>
#include <string_view>

static_assert(sizeof(wchar_t) == sizeof(char16_t));

namespace salvor::os::win32 {

// A zero-terminated copy for the API.
inline std::wstring ToWide(std::u16string_view text) {
  return std::wstring(reinterpret_cast<const wchar_t*>(text.data()), text.size());
}

inline std::u16string FromWide(const wchar_t* text, size_t length) {
  return std::u16string(reinterpret_cast<const char16_t*>(text), length);
}

inline std::u16string FromWide(const wchar_t* text) {
  return text == nullptr ? std::u16string() : FromWide(text, std::char_traits<wchar_t>::length(text));
}

}  // namespace salvor::os::win32
