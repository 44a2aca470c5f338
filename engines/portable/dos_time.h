// The dates of FAT entries: a date and a time word in local time with no zone (taken as
// UTC, the one reading that is the same on every machine).
#pragma once
#include <cstdint>

namespace salvor::portable {

// Seconds since 1970 of a calendar date and time in UTC; 0 when it is no valid date.
int64_t UnixSecondsOf(unsigned year, unsigned month, unsigned day, unsigned hour, unsigned minute, unsigned second);
// Seconds since 1970; 0 for no date (0) or an impossible one.
int64_t DosTimeToUnix(uint16_t date, uint16_t time);

}  // namespace salvor::portable
