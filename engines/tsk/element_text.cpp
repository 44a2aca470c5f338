#include "element_text.h"

#include <algorithm>

namespace salvor::tsk {
namespace {

// Days since 1970-01-01 to a civil date (proleptic Gregorian), valid for any int64 day.
void CivilFromDays(int64_t days, int64_t& year, unsigned& month, unsigned& day) {
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const auto doe = static_cast<unsigned>(days - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = doy - (153 * mp + 2) / 5 + 1;
  month = mp < 10 ? mp + 3 : mp - 9;
  year = static_cast<int64_t>(yoe) + era * 400 + (month <= 2 ? 1 : 0);
}

void AppendNumber(std::u16string& out, int64_t value, int digits) {
  char16_t buf[24];
  int n = 0;
  do {
    buf[n++] = static_cast<char16_t>(u'0' + value % 10);
    value /= 10;
  } while (value > 0 && n < 20);
  while (n < digits) buf[n++] = u'0';
  while (n > 0) out += buf[--n];
}

}  // namespace

std::u16string FormatUtcTime(int64_t seconds) {
  if (seconds == 0) return {};
  // Outside years 1601-9999 by a wide margin: no arithmetic near the int64 limits.
  constexpr int64_t kLimit = int64_t{400} * 366 * 86400 * 100;
  if (seconds < -kLimit || seconds > kLimit) return {};
  int64_t days = seconds / 86400;
  int64_t rest = seconds % 86400;
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  int64_t year;
  unsigned month, day;
  CivilFromDays(days, year, month, day);
  if (year < 1601 || year > 9999) return {};
  std::u16string out;
  AppendNumber(out, day, 2);
  out += u'.';
  AppendNumber(out, month, 2);
  out += u'.';
  AppendNumber(out, year, 4);
  out += u' ';
  AppendNumber(out, rest / 3600, 2);
  out += u':';
  AppendNumber(out, rest / 60 % 60, 2);
  out += u':';
  AppendNumber(out, rest % 60, 2);
  return out;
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
  const std::size_t n = std::min(text.size(), fieldChars - 1);
  std::copy_n(text.data(), n, field);
  field[n] = 0;
}

}  // namespace salvor::tsk
