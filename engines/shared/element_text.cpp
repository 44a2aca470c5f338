/*
 * Builds the texts of an element record and a ready record for a volume. Dates and attribute words
 * come back as strings, and CopyToField cuts a text to a fixed field; VolumeElement takes that
 * path with no attribute set, so a volume reads "NORMAL".
 */
#include "shared/element_text.h"

#include <algorithm>

#include "platform/clock.h"

namespace salvor::engine {

std::u16string FormatUtcTime(int64_t seconds) {
  if (seconds == 0) return {};
  constexpr int64_t kSeconds1601To1970 = 11644473600;
  // Before 1601 or far beyond 9999: no FILETIME, and no arithmetic near the limits.
  constexpr int64_t kLimit = int64_t{400} * 366 * 86400 * 100;
  if (seconds < -kSeconds1601To1970 || seconds > kLimit) return {};
  os::SystemTime t;
  // FILETIME counts 100-nanosecond steps from 1601, so the seconds are moved to that start and
  // scaled by ten million; the range test above keeps the sum from going negative.
  const os::FileTime ft = static_cast<os::FileTime>(seconds + kSeconds1601To1970) * 10000000u;
  if (!os::FileTimeToSystemTime(ft, &t) || t.year > 9999) return {};
  // Written digit by digit: two dates per element make this the walk's most frequent text.
  char16_t text[] = u"DD.MM.YYYY HH:MM:SS";
  auto put = [&text](std::size_t at, unsigned value, int digits) {
    // Fills from the last digit backwards, so short values get leading zeros: 7 in two digits
    // becomes "07".
    for (int i = digits - 1; i >= 0; --i, value /= 10) text[at + static_cast<std::size_t>(i)] = static_cast<char16_t>(u'0' + value % 10);
  };
  put(0, t.day, 2);
  put(3, t.month, 2);
  put(6, t.year, 4);
  put(11, t.hour, 2);
  put(14, t.minute, 2);
  put(17, t.second, 2);
  // The literal's own terminating zero is left out of the string's length.
  return std::u16string(text, sizeof text / sizeof text[0] - 1);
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
  add(facts.link, u"LINK");
  return out.empty() ? std::u16string(u"NORMAL") : out;
}

void CopyToField(char16_t* field, std::size_t fieldChars, const std::u16string& text) {
  if (fieldChars == 0) return;
  const std::size_t n = std::min(text.size(), fieldChars - 1);
  std::copy_n(text.data(), n, field);
  field[n] = 0;
}

UGElement VolumeElement(const std::u16string& name, uint64_t id) {
  UGElement e;
  InitUGElement(e);
  e.type = UGVolume;
  e.name = name.c_str();
  e.id = id;
  e.volumeId = id;
  CopyToField(e.attributes, kUGAttributesChars, AttributeText({}));
  return e;
}

}  // namespace salvor::engine
