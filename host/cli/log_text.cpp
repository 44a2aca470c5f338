/*
 * Turns the raw bytes of a log into printable lines. LogAsText has LogText decode everything to
 * UTF-16 first, then cuts at line feeds, trims, filters and passes what is left through Shown, so
 * the error markers are looked for in the decoded text before any escaping.
 */
#include "log_text.h"

#include <string_view>

#include "plugin_session.h"
#include "shown_text.h"

namespace salvor::cli {
namespace {

bool IsErrorLine(std::u16string_view line) {
  return line.find(u"[ERROR]") != std::u16string_view::npos || line.find(u"<<<Exception>>>") != std::u16string_view::npos;
}

}  // namespace

std::u16string LogText(const std::string& bytes) {
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE) {
    // The division drops an odd last byte, as in a log cut off mid-character: 7 bytes give (7 - 2)
    // / 2 = 2 characters.
    std::u16string text((bytes.size() - 2) / 2, u'\0');
    for (size_t i = 0; i < text.size(); ++i)
      text[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 + 2 * i]) |
                                      (static_cast<unsigned char>(bytes[3 + 2 * i]) << 8));
    return text;
  }
  return Utf16(bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? bytes.substr(3) : bytes);
}

std::string LogAsText(const std::string& bytes, bool errorsOnly) {
  const std::u16string text = LogText(bytes);
  std::string out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(u'\n', start);
    if (end == std::u16string::npos) end = text.size();
    std::u16string_view line(text.data() + start, end - start);
    // Without a final line feed, end is the text's size and start goes one past it, which ends the
    // loop. A text that does end in one yields no extra empty line.
    start = end + 1;
    if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
    while (!line.empty() && line.back() == u' ') line.remove_suffix(1);
    if (errorsOnly && !IsErrorLine(line)) continue;
    out += Shown(line) + "\n";
  }
  return out;
}

}  // namespace salvor::cli
