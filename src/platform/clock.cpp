/*
 * Validates the fields of a SystemTime by Gregorian calendar rules and converts nothing.
 */
#include "platform/clock.h"

namespace salvor::os {
namespace {

// 1900 is no leap year (divisible by 100 but not 400); 2000 is one.
bool IsLeap(unsigned y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

unsigned DaysInMonth(unsigned y, unsigned m) {
  static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

}  // namespace

bool IsValidSystemTime(const SystemTime& st) {
  // The month range must be tested before DaysInMonth, which indexes its table with month - 1.
  return st.year >= 1601 && st.year <= 30827 && st.month >= 1 && st.month <= 12 && st.day >= 1 &&
         st.day <= DaysInMonth(st.year, st.month) && st.hour <= 23 && st.minute <= 59 && st.second <= 59 &&
         st.milliseconds <= 999;
}

}  // namespace salvor::os
