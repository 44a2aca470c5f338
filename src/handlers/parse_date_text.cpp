/*
 * Reads a date laid out like "31.12.2020 23:59:58" by fixed positions, without checking the
 * separators.
 */
#include "handlers/parse_date_text.h"

#include <string>
#include <string_view>

#include "platform/text.h"

namespace salvor {

namespace {

constexpr size_t kLookedAtBytes = 127;

// The number made of the leading digits of text[first, first + width); 0 without any.
uint16_t NumberAt(std::string_view text, size_t first, size_t width) {
  uint16_t value = 0;
  for (size_t i = first; i < first + width && i < text.size(); ++i) {
    // A short number ends early but shifts nothing: the month is still read at position 3.
    if (text[i] < '0' || text[i] > '9') break;
    // At most four digits are asked for, so 9999 is the largest value and fits 16 bits.
    value = static_cast<uint16_t>(value * 10 + (text[i] - '0'));
  }
  return value;
}

}  // namespace

os::FileTime ParseDateText(const WString& text) {
  std::string ansi = os::Utf16ToAnsi(text.view());
  // Cutting loses nothing, as the last position read is 18.
  if (ansi.size() > kLookedAtBytes) ansi.resize(kLookedAtBytes);
  os::SystemTime time{};
  time.day = NumberAt(ansi, 0, 2);
  time.month = NumberAt(ansi, 3, 2);
  time.year = NumberAt(ansi, 6, 4);
  time.hour = NumberAt(ansi, 11, 2);
  time.minute = NumberAt(ansi, 14, 2);
  time.second = NumberAt(ansi, 17, 2);
  os::FileTime result = 0;
  if (!os::SystemTimeToFileTime(time, &result)) return 0;
  return result;
}

}  // namespace salvor
