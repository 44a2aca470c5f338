// Names from a source keep the characters that a Windows name cannot hold (\ : * ? " < >
// |, control characters, a trailing dot or blank) as U+F000 + their code, as Cygwin and
// WSL do. The tree's separator rule and the Windows naming rules leave such a character
// alone and Windows accepts it; the POSIX backend turns it back into the character where
// it makes a path, so a name legal on Linux is recovered exactly.
#pragma once
#include <string>
#include <string_view>

namespace salvor::os {

inline constexpr char16_t kEscapeBase = 0xF000;
inline constexpr char16_t kEscapeLast = 0xF07F;

// The name with each character that Windows cannot hold in a name escaped.
std::u16string EscapeForWindowsName(std::u16string_view name);

// Whether c stands for another character that comes back: '/' (U+F02F) and NUL (U+F000)
// never do, so a name stays one component.
inline bool IsEscapedCharacter(char16_t c) {
  return c > kEscapeBase && c <= kEscapeLast && c != kEscapeBase + u'/';
}

// Every escaped character of a text turned back (what hosts show).
std::u16string UnescapeText(std::u16string_view text);

// One path component as the POSIX file system gets it: unescaped, unless that would make
// it "." or "..", which stay as they are.
std::u16string UnescapeComponent(std::u16string_view component);

}  // namespace salvor::os
