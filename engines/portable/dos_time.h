// The dates of FAT and exFAT entries: a date and a time word in local time with no zone
// (taken as UTC, the one reading that is the same on every machine).
#pragma once
#include <cstdint>

namespace salvor::portable {

// Seconds since 1970; 0 for no date (0) or an impossible one.
int64_t DosTimeToUnix(uint16_t date, uint16_t time);
// Days since 1970 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t year, unsigned month, unsigned day);

}  // namespace salvor::portable
