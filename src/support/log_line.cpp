#include "support/log_line.h"

#include <cstring>

namespace salvor {
namespace {

// "%02d": at least two digits, more when the number has them.
char16_t* PutTwoDigits(char16_t* out, unsigned v) {
  char16_t digits[10];
  int n = 0;
  do {
    digits[n++] = static_cast<char16_t>(u'0' + v % 10);
    v /= 10;
  } while (v != 0);
  if (n < 2) digits[n++] = u'0';
  while (n > 0) *out++ = digits[--n];
  return out;
}

char16_t* Put(char16_t* out, std::u16string_view text) {
  std::memcpy(out, text.data(), text.size() * sizeof(char16_t));
  return out + text.size();
}

}  // namespace

// Put together by hand: every line of the log passes through here, and a format
// template's parse would cost more than the line's own characters.
WString FormatLogLine(LogLineKind kind, const os::SystemTime& utc, std::u16string_view text) {
  const std::u16string_view tag = kind == LogLineKind::Error ? u"][ERROR] " : u"] ";
  constexpr size_t kStampChars = 3 * 10 + 2;  // three numbers of any size and two colons
  const size_t length = 1 + kStampChars + tag.size() + text.size() + 2;
  WString line;
  char16_t* const start = line.GetBuffer(static_cast<int32_t>(length));
  char16_t* out = start;
  *out++ = u'[';
  out = PutTwoDigits(out, utc.hour + 3u);
  *out++ = u':';
  out = PutTwoDigits(out, utc.minute);
  *out++ = u':';
  out = PutTwoDigits(out, utc.second);
  out = Put(out, tag);
  out = Put(out, text);
  *out++ = u' ';
  *out++ = u'\n';
  line.ReleaseBuffer(static_cast<int32_t>(out - start));
  return line;
}

}  // namespace salvor
