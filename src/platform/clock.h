// Clock: the 32-bit millisecond tick count, UTC and local time, FILETIME/SYSTEMTIME.
#pragma once
#include <cstdint>

namespace salvor::os {

// Milliseconds since an arbitrary start; wraps at 2^32 like GetTickCount.
uint32_t TickCount();

// The fields of a Windows SYSTEMTIME.
struct SystemTime {
  uint16_t year, month, dayOfWeek, day, hour, minute, second, milliseconds;
};

// 100-nanosecond intervals since 1601-01-01 UTC, as a Windows FILETIME.
using FileTime = uint64_t;
inline constexpr FileTime kFileTimeOf1970 = 116444736000000000ull;  // the POSIX epoch

SystemTime UtcNow();
SystemTime LocalNow();
FileTime UtcNowFileTime();

// Windows rules: false for an invalid date (month 0 or > 12, day beyond the month,
// hour > 23, minute > 59, second > 59, milliseconds > 999, year < 1601 or > 30827);
// dayOfWeek is ignored on input.
bool IsValidSystemTime(const SystemTime& st);
[[nodiscard]] bool SystemTimeToFileTime(const SystemTime& st, FileTime* out);
// False for values at or above 0x8000000000000000.
[[nodiscard]] bool FileTimeToSystemTime(FileTime ft, SystemTime* out);
[[nodiscard]] bool FileTimeToLocalFileTime(FileTime utc, FileTime* local);

}  // namespace salvor::os
