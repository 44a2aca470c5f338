/*
 * Gathers ordinary characters into runs and converts each run whole, at the next control character
 * or at the end, so a surrogate pair is never split between two conversions.
 */
#include "shown_text.h"

#include <cstdio>

#include "platform/escaped_names.h"
#include "plugin_session.h"

namespace salvor::cli {

std::string Shown(std::u16string_view text) {
  std::u16string clean;
  std::string out;
  for (char16_t c : os::UnescapeText(text)) {
    if (c < 0x20 || c == 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned>(c));
      out += Utf8(clean) + escape;
      clean.clear();
    } else {
      clean += c;
    }
  }
  return out + Utf8(clean);
}

}  // namespace salvor::cli
