/*
 * Turns a fixed-width date text into ISO 8601 by position, with no locale or date library: IsoDate
 * checks the shape, reads six fields through Digits, then holds them against the calendar.
 */
#include "date_text.h"

#include <cstdio>

namespace salvor::cli {
namespace {

// The number of `count` digits at `at`, or -1.
int Digits(std::u16string_view text, size_t at, size_t count) {
  int value = 0;
  for (size_t i = at; i < at + count; ++i) {
    // No field can really be -1, so the callers' range checks alone catch a failed one.
    if (i >= text.size() || text[i] < u'0' || text[i] > u'9') return -1;
    value = value * 10 + (text[i] - u'0');
  }
  return value;
}

bool LeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

}  // namespace

std::optional<std::string> IsoDate(std::u16string_view text) {
  if (text.size() != 19 || text[2] != u'.' || text[5] != u'.' || text[10] != u' ' || text[13] != u':' || text[16] != u':')
    return std::nullopt;
  const int day = Digits(text, 0, 2), month = Digits(text, 3, 2), year = Digits(text, 6, 4);
  const int hour = Digits(text, 11, 2), minute = Digits(text, 14, 2), second = Digits(text, 17, 2);
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || year < 0 || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 ||
      second > 59)
    return std::nullopt;
  // February 2016 allows 29 days, February 2015 only 28. The month was checked above, so the index
  // stays within 0 to 11.
  const int days = kDays[month - 1] + (month == 2 && LeapYear(year) ? 1 : 0);
  if (day < 1 || day > days) return std::nullopt;
  // Room for any int in each field, so the compiler can see nothing is cut.
  char iso[80];
  std::snprintf(iso, sizeof iso, "%04d-%02d-%02dT%02d:%02d:%02dZ", year, month, day, hour, minute, second);
  return std::string(iso);
}

}  // namespace salvor::cli
