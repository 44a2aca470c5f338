// Clock on POSIX. The FILETIME/SYSTEMTIME conversions are computed here with the
// proleptic Gregorian calendar and the validity rules of the Windows functions.
#include "platform/clock.h"

#include <time.h>

#include "platform/posix/unix_time.h"

namespace salvor::os {
namespace {

constexpr uint64_t kTicksPerMs = 10000;
constexpr uint64_t kMsPerDay = 86400000;
// FILETIME values with the top bit set are refused.
constexpr FileTime kFirstInvalid = 0x8000000000000000ull;

// Days since 1970-01-01 of a civil date (H. Hinnant's algorithm).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // The year is counted from March, so January and February belong to the year before and a leap
  // day falls at the year's end.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Day of the March-based year, from 0: April 1 has month index 1, giving (153 + 2) / 5 = 31, the
  // length of March.
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// The inverse of DaysFromCivil. For z = 0 the shifted day is 719468: era 4, doe 135080, yoe 369,
// doy 306, mp 10, which gives day 1, month 1 and year 369 + 1600 + 1 = 1970.
void CivilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = static_cast<int64_t>(yoe) + era * 400 + (m <= 2);
}

// This is -134774; subtracting it turns days since 1970 into days since 1601, where FILETIME
// starts.
const int64_t kDays1601 = DaysFromCivil(1601, 1, 1);

timespec RealTime() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return ts;
}

// The local zone's current offset from UTC in seconds; Windows too applies the current
// bias to every FILETIME it converts.
int64_t CurrentUtcOffsetSeconds() {
  const time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  return local.tm_gmtoff;
}

}  // namespace

uint32_t TickCount() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // Cut to 32 bits, the count wraps about every 49.7 days; an unsigned difference of two readings
  // stays right across one wrap.
  const uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
  return static_cast<uint32_t>(ms);
}

FileTime UtcNowFileTime() {
  const timespec now = RealTime();
  return posix::FileTimeFromUnix(now.tv_sec, now.tv_nsec);
}

SystemTime UtcNow() {
  SystemTime st{};
  (void)FileTimeToSystemTime(UtcNowFileTime(), &st);  // refuses only times past the year 30827
  return st;
}

SystemTime LocalNow() {
  // One reading supplies both the calendar fields and the milliseconds, so they cannot come from
  // different seconds.
  const timespec ts = RealTime();
  tm local{};
  localtime_r(&ts.tv_sec, &local);
  SystemTime st{};
  st.year = static_cast<uint16_t>(local.tm_year + 1900);
  st.month = static_cast<uint16_t>(local.tm_mon + 1);
  st.dayOfWeek = static_cast<uint16_t>(local.tm_wday);
  st.day = static_cast<uint16_t>(local.tm_mday);
  st.hour = static_cast<uint16_t>(local.tm_hour);
  st.minute = static_cast<uint16_t>(local.tm_min);
  st.second = static_cast<uint16_t>(local.tm_sec > 59 ? 59 : local.tm_sec);  // no leap second in a SYSTEMTIME
  st.milliseconds = static_cast<uint16_t>(ts.tv_nsec / 1000000);
  return st;
}

bool SystemTimeToFileTime(const SystemTime& st, FileTime* out) {
  if (!IsValidSystemTime(st)) return false;
  // The cast to unsigned relies on the validity check having refused dates before 1601. For
  // 1601-01-02 00:00:00.001, days is 1 and ms 86400001, so the result is 864000010000 ticks.
  const auto days = static_cast<uint64_t>(DaysFromCivil(st.year, st.month, st.day) - kDays1601);
  const uint64_t ms = days * kMsPerDay + ((st.hour * 60ull + st.minute) * 60ull + st.second) * 1000ull + st.milliseconds;
  *out = ms * kTicksPerMs;
  return true;
}

bool FileTimeToSystemTime(FileTime ft, SystemTime* out) {
  if (ft >= kFirstInvalid) return false;
  // Ticks below a millisecond are cut off, so converting there and back can lose up to 9999 ticks.
  const uint64_t totalMs = ft / kTicksPerMs;
  const uint64_t days = totalMs / kMsPerDay;
  uint64_t ms = totalMs % kMsPerDay;
  int64_t y;
  unsigned m, d;
  CivilFromDays(static_cast<int64_t>(days) + kDays1601, y, m, d);
  out->year = static_cast<uint16_t>(y);
  out->month = static_cast<uint16_t>(m);
  out->day = static_cast<uint16_t>(d);
  out->dayOfWeek = static_cast<uint16_t>((days + 1) % 7);  // 1601-01-01 was a Monday
  out->milliseconds = static_cast<uint16_t>(ms % 1000);
  ms /= 1000;
  out->second = static_cast<uint16_t>(ms % 60);
  ms /= 60;
  out->minute = static_cast<uint16_t>(ms % 60);
  out->hour = static_cast<uint16_t>(ms / 60);
  return true;
}

bool FileTimeToLocalFileTime(FileTime utc, FileTime* local) {
  const int64_t offset = CurrentUtcOffsetSeconds() * 10000000ll;
  // A negative offset is added through unsigned wraparound, so a result below zero has to be
  // caught first: at UTC-5 the offset is -180000000000 ticks, and a smaller utc fails. The next
  // check does the same for overflow at the top.
  if (offset < 0 && utc < static_cast<uint64_t>(-offset)) return false;
  if (offset > 0 && utc > ~0ull - static_cast<uint64_t>(offset)) return false;
  *local = utc + static_cast<uint64_t>(offset);
  return true;
}

}  // namespace salvor::os
