#include "json_text.h"

#include "platform/escaped_names.h"
#include "plugin_session.h"

namespace salvor::cli {

std::string JsonText(std::u16string_view text) { return Utf8(os::UnescapeText(text)); }

Json JsonNumber(std::u16string_view grouped) {
  std::string digits;
  bool point = false;
  for (char16_t c : grouped) {
    if (c == u' ' || c == u'\u00A0') {
      if (point || digits.empty()) return nullptr;  // blanks only between groups of the whole part
      continue;
    }
    if (c == u'.' && !point && !digits.empty()) point = true;
    else if (c < u'0' || c > u'9') return nullptr;
    digits += static_cast<char>(c);
  }
  if (digits.empty() || digits.back() == '.') return nullptr;
  if (point) return std::stod(digits);
  // More digits than 64 bits hold stay a number too, though not exact.
  if (digits.size() > 19) return std::stod(digits);
  return static_cast<uint64_t>(std::stoull(digits));
}

std::string JsonDump(const Json& value) {
  return value.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace salvor::cli
