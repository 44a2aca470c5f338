/*
 * Converts calendar dates and packed DOS date and time words to Unix seconds by way of the
 * platform's file time.
 */
#include "dos_time.h"

#include "platform/clock.h"

namespace salvor::portable {

int64_t UnixSecondsOf(unsigned year, unsigned month, unsigned day, unsigned hour, unsigned minute, unsigned second) {
  if (year < 1601 || year > 9999 || hour > 23 || minute > 59 || second > 59) return 0;
  os::SystemTime t{};
  t.year = static_cast<uint16_t>(year);
  t.month = static_cast<uint16_t>(month);
  t.day = static_cast<uint16_t>(day);
  t.hour = static_cast<uint16_t>(hour);
  t.minute = static_cast<uint16_t>(minute);
  t.second = static_cast<uint16_t>(second);
  os::FileTime ft = 0;
  if (!os::SystemTimeToFileTime(t, &ft)) return 0;
  // File times count 100-nanosecond ticks, hence the division; the signed subtraction lets dates
  // before 1970 come out negative.
  return (static_cast<int64_t>(ft) - static_cast<int64_t>(os::kFileTimeOf1970)) / 10000000;
}

int64_t DosTimeToUnix(uint16_t date, uint16_t time) {
  if (date == 0) return 0;
  // Date 0x5A21 unpacks to 45, 1, 1: 1 January 2025.
  return UnixSecondsOf(1980u + (date >> 9), (date >> 5) & 0x0Fu, date & 0x1Fu, time >> 11, (time >> 5) & 0x3Fu,
                       (time & 0x1Fu) * 2);
}

}  // namespace salvor::portable
