// The process's ANSI code page (CP_ACP) and the system's IsTextUnicode.
#include "platform/text.h"

#include <windows.h>

#include <climits>

namespace salvor::os {

// Converts in two passes, the first only measuring. The explicit length keeps a terminator out of
// the count, and empty input returns early because the system call fails on a length of zero.
std::u16string AnsiToUtf16(std::string_view ansi) {
  if (ansi.empty() || ansi.size() > INT_MAX) return {};
  const int n = MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
  if (n <= 0) return {};
  std::u16string out(static_cast<size_t>(n), u'\0');
  MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), reinterpret_cast<wchar_t*>(out.data()), n);
  return out;
}

std::string Utf16ToAnsi(std::u16string_view text) {
  // The system call takes the length as an int, so longer text gives an empty result instead of a
  // truncated length.
  if (text.empty() || text.size() > INT_MAX) return {};
  const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
  const int n = WideCharToMultiByte(CP_ACP, 0, wide, static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide, static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

bool IsTextUnicode(const void* data, size_t size) {
  if (data == nullptr || size > INT_MAX) return false;
  // The leading :: selects the system's function; without it this function would call itself. The
  // null argument makes the system apply all its tests.
  return ::IsTextUnicode(data, static_cast<int>(size), nullptr) != FALSE;
}

}  // namespace salvor::os
