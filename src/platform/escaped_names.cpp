/*
 * Shifts characters that Windows refuses up by kEscapeBase and back down again. Escaping takes a
 * single name; the way back takes either a whole text or one path component, which gets an extra
 * check on its result.
 */
#include "platform/escaped_names.h"

namespace salvor::os {
namespace {

// Zero and '/' are left alone: IsEscapedCharacter excludes both, so their escaped forms would
// never be turned back.
bool WindowsRefuses(char16_t c) {
  if ((c > 0 && c < 0x20) || c == 0x7F) return true;
  switch (c) {
    case u'\\': case u':': case u'*': case u'?': case u'"': case u'<': case u'>': case u'|':
      return true;
    default:
      return false;
  }
}

bool HasEscaped(std::u16string_view text) {
  for (char16_t c : text) {
    if (IsEscapedCharacter(c)) return true;
  }
  return false;
}

}  // namespace

std::u16string EscapeForWindowsName(std::u16string_view name) {
  std::u16string out(name);
  for (char16_t& c : out) {
    if (WindowsRefuses(c)) c = static_cast<char16_t>(kEscapeBase + c);
  }
  // Windows drops a trailing dot or blank; once the last one is escaped, none trails.
  if (!out.empty() && (out.back() == u'.' || out.back() == u' ')) {
    // Only the last character changes: "a.." keeps its first dot and ends in U+F02E.
    out.back() = static_cast<char16_t>(kEscapeBase + out.back());
  }
  return out;
}

std::u16string UnescapeText(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out) {
    if (IsEscapedCharacter(c)) c = static_cast<char16_t>(c - kEscapeBase);
  }
  return out;
}

std::u16string UnescapeComponent(std::u16string_view component) {
  if (!HasEscaped(component)) return std::u16string(component);
  std::u16string out = UnescapeText(component);
  // The name ".." is escaped as a dot and U+F02E; turned back, it would mean the parent directory,
  // so the escaped form is kept.
  if (out == u"." || out == u"..") return std::u16string(component);
  return out;
}

}  // namespace salvor::os
