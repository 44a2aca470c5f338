/*
 * Builds the date and attribute texts of an element and copies text into its fixed-size character
 * fields. A time that cannot be shown becomes an empty string, and text too long for its field is
 * cut.
 */
#include "element_text.h"

#include <algorithm>

#include "base/wformat.h"
#include "platform/clock.h"

namespace salvor::tsk {

std::u16string FormatUtcTime(int64_t seconds) {
  // Zero stands for no time, so the first second of 1970 is shown empty as well.
  if (seconds == 0) return {};
  constexpr int64_t kSeconds1601To1970 = 11644473600;
  // Before 1601 or far beyond 9999: no FILETIME, and no arithmetic near the limits.
  constexpr int64_t kLimit = int64_t{400} * 366 * 86400 * 100;
  if (seconds < -kSeconds1601To1970 || seconds > kLimit) return {};
  os::SystemTime t;
  // FILETIME counts 100-nanosecond steps from 1601, hence the shift and the factor of ten million;
  // 86400 seconds come out as 02.01.1970 00:00:00.
  const os::FileTime ft = static_cast<os::FileTime>(seconds + kSeconds1601To1970) * 10000000u;
  if (!os::FileTimeToSystemTime(ft, &t) || t.year > 9999) return {};
  return std::u16string(WFormat(u"%02d.%02d.%04d %02d:%02d:%02d", t.day, t.month, t.year, t.hour, t.minute,
                                t.second)
                            .view());
}

std::u16string AttributeText(const AttributeFacts& facts) {
  std::u16string out;
  auto add = [&out](bool on, const char16_t* word) {
    if (!on) return;
    if (!out.empty()) out += u'|';
    out += word;
  };
  add(facts.deleted, u"DELETED");
  add(facts.hidden, u"HIDDEN");
  add(facts.readOnly, u"READONLY");
  add(facts.system, u"SYSTEM");
  return out.empty() ? std::u16string(u"NORMAL") : out;
}

void CopyToField(char16_t* field, std::size_t fieldChars, const std::u16string& text) {
  if (fieldChars == 0) return;
  // A field of 8 characters takes 7 and the terminator.
  const std::size_t n = std::min(text.size(), fieldChars - 1);
  std::copy_n(text.data(), n, field);
  field[n] = 0;
}

}  // namespace salvor::tsk
