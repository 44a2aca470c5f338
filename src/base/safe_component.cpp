#include "base/safe_component.h"

#include "platform/escaped_names.h"

namespace salvor {
namespace {

constexpr char16_t kReplacement = u'_';
// An extension longer than this is no extension worth keeping when cutting.
constexpr std::size_t kMaxKeptExtensionBytes = 32;

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

bool IsForbidden(char16_t c, ComponentRules rules) {
  if (c == u'\\' || c == u'/' || c == 0) return true;
  if (rules != ComponentRules::Windows) return false;
  if (c < 0x20 || c == 0x7F) return true;
  switch (c) {
    case u'<': case u'>': case u':': case u'"': case u'|': case u'?': case u'*':
      return true;
    default:
      return false;
  }
}

// UTF-8 bytes of the character starting at text[i]; `units` gets its UTF-16 length.
std::size_t Utf8BytesAt(std::u16string_view text, std::size_t i, std::size_t& units) {
  const char16_t c = text[i];
  units = 1;
  // An escaped character reaches a POSIX file system as the one byte it stands for.
  if (c < 0x80 || os::IsEscapedCharacter(c)) return 1;
  if (c < 0x800) return 2;
  if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
    units = 2;
    return 4;
  }
  return 3;  // BMP character, or a lone surrogate (U+FFFD once converted)
}

void TrimColons(std::u16string& s) {
  const auto first = s.find_first_not_of(u':');
  if (first == std::u16string::npos) {
    s.clear();
    return;
  }
  s.erase(s.find_last_not_of(u':') + 1);
  s.erase(0, first);
}

void TrimTrailingDotsAndBlanks(std::u16string& s) {
  const auto last = s.find_last_not_of(u". ");
  s.erase(last == std::u16string::npos ? 0 : last + 1);
}

char16_t AsciiUpper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c; }

bool IsDeviceWord(std::u16string_view word) {
  std::u16string upper(word);
  for (char16_t& c : upper) c = AsciiUpper(c);
  if (upper == u"CON" || upper == u"PRN" || upper == u"AUX" || upper == u"NUL") return true;
  if (upper.size() != 4 || (upper.substr(0, 3) != u"COM" && upper.substr(0, 3) != u"LPT")) return false;
  const char16_t n = upper[3];
  return (n >= u'0' && n <= u'9') || n == u'\u00B9' || n == u'\u00B2' || n == u'\u00B3';
}

// The length of the device word a component starts with when Windows takes the whole
// component for that device, else 0. Windows looks at the part before the first dot,
// without the blanks that end it, and drops dots and blanks at the end of the name
// first: "nul.txt", "COM1 .log" and "aux.tar.gz" are the devices. An escaped character
// counts as the one it stands for, since that is what a file system on Linux (a FAT
// stick) is given.
size_t DeviceWordLength(std::u16string_view component) {
  std::u16string name = os::UnescapeText(component);
  TrimTrailingDotsAndBlanks(name);
  std::u16string_view base(name);
  base = base.substr(0, base.find(u'.'));
  while (!base.empty() && base.back() == u' ') base.remove_suffix(1);
  return IsDeviceWord(base) ? base.size() : 0;
}

std::u16string Spelling(std::u16string_view name, ComponentRules rules, bool wholeComponent) {
  std::u16string s;
  s.reserve(name.size() + 1);
  // Colons at the ends go before replacement, so "C:" stays "C" under both rules.
  const auto first = name.find_first_not_of(u':');
  if (first != std::u16string_view::npos) {
    name = name.substr(first, name.find_last_not_of(u':') + 1 - first);
    for (char16_t c : name) s += IsForbidden(c, rules) ? kReplacement : c;
  }
  if (rules == ComponentRules::Windows) {
    TrimTrailingDotsAndBlanks(s);
    // A device name opens the device instead of a file: "_" after the word makes it a
    // name like any other ("nul.txt" is written as "nul_.txt").
    if (wholeComponent) {
      if (const size_t word = DeviceWordLength(s)) s.insert(word, 1, kReplacement);
    }
  }
  s = WithinComponentLength(s);
  // The cut may expose a colon, dot or blank at the end again.
  TrimColons(s);
  if (rules == ComponentRules::Windows) TrimTrailingDotsAndBlanks(s);
  if (s.empty() || s == u".") return std::u16string(1, kReplacement);
  if (s == u"..") return std::u16string(2, kReplacement);
  return s;
}

}  // namespace

std::size_t ComponentBytes(std::u16string_view text) {
  std::size_t bytes = 0;
  for (std::size_t i = 0, units = 0; i < text.size(); i += units) bytes += Utf8BytesAt(text, i, units);
  return bytes;
}

std::u16string_view PrefixWithinBytes(std::u16string_view text, std::size_t budget) {
  std::size_t used = 0, i = 0, units = 0;
  while (i < text.size()) {
    const std::size_t bytes = Utf8BytesAt(text, i, units);
    if (used + bytes > budget) break;
    used += bytes;
    i += units;
  }
  return text.substr(0, i);
}

std::u16string WithinComponentLength(std::u16string_view name, std::u16string_view beforeExtension) {
  const auto dot = name.rfind(u'.');
  std::u16string_view extension = dot == std::u16string_view::npos || dot == 0 ? std::u16string_view() : name.substr(dot);
  const std::size_t added = ComponentBytes(beforeExtension);
  if (ComponentBytes(name) + added > kMaxComponentBytes) {
    // Cut: the stem gives way; an extension is kept only when short, so that a name
    // with a long dotted tail keeps its beginning.
    if (ComponentBytes(extension) > kMaxKeptExtensionBytes || added + ComponentBytes(extension) >= kMaxComponentBytes) {
      extension = {};
    }
    const std::u16string_view stem = name.substr(0, name.size() - extension.size());
    const std::size_t tail = added + ComponentBytes(extension);
    name = PrefixWithinBytes(stem, tail < kMaxComponentBytes ? kMaxComponentBytes - tail : 0);
  } else {
    name.remove_suffix(extension.size());
  }
  std::u16string out(name);
  out += beforeExtension;
  out += extension;
  return out;
}

std::u16string SafeComponent(std::u16string_view name, ComponentRules rules) { return Spelling(name, rules, true); }

std::u16string SafeNamePart(std::u16string_view name, ComponentRules rules) { return Spelling(name, rules, false); }

}  // namespace salvor
