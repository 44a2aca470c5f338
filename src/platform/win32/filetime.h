// Our FileTime and SystemTime and the system's FILETIME and SYSTEMTIME.
#pragma once
#include <windows.h>

#include "platform/clock.h"

namespace salvor::os::win32 {

inline FILETIME ToFILETIME(FileTime ft) {
  FILETIME f;
  f.dwLowDateTime = static_cast<DWORD>(ft);
  f.dwHighDateTime = static_cast<DWORD>(ft >> 32);
  return f;
}

inline FileTime FromFILETIME(const FILETIME& f) {
  return (static_cast<uint64_t>(f.dwHighDateTime) << 32) | f.dwLowDateTime;
}

inline SystemTime FromSYSTEMTIME(const SYSTEMTIME& s) {
  return SystemTime{s.wYear, s.wMonth, s.wDayOfWeek, s.wDay, s.wHour, s.wMinute, s.wSecond, s.wMilliseconds};
}

}  // namespace salvor::os::win32
