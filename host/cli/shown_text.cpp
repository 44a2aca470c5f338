#include "shown_text.h"

#include <cstdio>

#include "plugin_session.h"

namespace salvor::cli {
namespace {
constexpr char16_t kPrivateUseFirst = 0xF000;
constexpr char16_t kPrivateUseEnd = 0xF080;
}  // namespace

std::string Shown(std::u16string_view text) {
  std::u16string clean;
  std::string out;
  for (char16_t c : text) {
    if (c >= kPrivateUseFirst && c < kPrivateUseEnd) c = static_cast<char16_t>(c - kPrivateUseFirst);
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
