/*
 * Decodes the whole buffer to UTF-16 first and cuts it afterwards, so both encodings end by the
 * same rule.
 */
#include "handlers/preview_text.h"

#include <cstring>
#include <string>
#include <string_view>

#include "platform/text.h"

namespace salvor {

namespace {

// With no zero in the text, find returns npos and substr keeps everything.
WString UpToFirstZero(std::u16string_view text) { return WString(text.substr(0, text.find(u'\0'))); }

}  // namespace

WString PreviewText(const std::vector<uint8_t>& bytes) {
  if (os::IsTextUnicode(bytes.data(), bytes.size())) {
    // An odd last byte is dropped: 7 bytes give 3 characters.
    std::u16string text(bytes.size() / 2, u'\0');
    if (!text.empty()) std::memcpy(text.data(), bytes.data(), text.size() * 2);
    return UpToFirstZero(text);
  }
  const std::string_view ansi(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return UpToFirstZero(os::AnsiToUtf16(ansi));
}

}  // namespace salvor
