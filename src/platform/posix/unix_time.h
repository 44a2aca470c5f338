// Seconds and nanoseconds around 1970, the POSIX form of a time, as a FILETIME.
#pragma once
#include <cstdint>

#include "platform/clock.h"

namespace salvor::os::posix {

inline constexpr int64_t kTicksPerSecond = 10000000;

// 0 before 1601 or beyond what a FILETIME holds.
inline FileTime FileTimeFromUnix(int64_t seconds, int64_t nanoseconds) {
  constexpr int64_t kFirstSecond = -static_cast<int64_t>(kFileTimeOf1970 / kTicksPerSecond);
  constexpr int64_t kLastSecond = (INT64_MAX - static_cast<int64_t>(kFileTimeOf1970)) / kTicksPerSecond - 1;
  if (seconds < kFirstSecond || seconds > kLastSecond) return 0;
  const int64_t ticks = seconds * kTicksPerSecond + nanoseconds / 100;
  if (ticks < -static_cast<int64_t>(kFileTimeOf1970)) return 0;
  return static_cast<FileTime>(static_cast<int64_t>(kFileTimeOf1970) + ticks);
}

}  // namespace salvor::os::posix
