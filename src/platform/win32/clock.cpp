// Clock: the system's own functions.
#include "platform/clock.h"

#include <windows.h>

#include "platform/win32/filetime.h"

namespace salvor::os {
namespace {

// Fills all eight fields, so s needs no initialiser. The system's SystemTimeToFileTime ignores
// wDayOfWeek.
SYSTEMTIME ToSystem(const SystemTime& t) {
  SYSTEMTIME s;
  s.wYear = t.year;
  s.wMonth = t.month;
  s.wDayOfWeek = t.dayOfWeek;
  s.wDay = t.day;
  s.wHour = t.hour;
  s.wMinute = t.minute;
  s.wSecond = t.second;
  s.wMilliseconds = t.milliseconds;
  return s;
}

}  // namespace

// Milliseconds since the system started, in 32 bits: it wraps to 0 after about 49.7 days. Measure
// spans by unsigned subtraction, which survives the wrap: 5 - 0xFFFFFFFB gives 10.
uint32_t TickCount() { return GetTickCount(); }

SystemTime UtcNow() {
  SYSTEMTIME s;
  GetSystemTime(&s);
  return win32::FromSYSTEMTIME(s);
}

SystemTime LocalNow() {
  SYSTEMTIME s;
  GetLocalTime(&s);
  return win32::FromSYSTEMTIME(s);
}

FileTime UtcNowFileTime() {
  FILETIME f;
  GetSystemTimeAsFileTime(&f);
  return win32::FromFILETIME(f);
}

bool SystemTimeToFileTime(const SystemTime& st, FileTime* out) {
  // Checked here too: Wine takes 29 February of every year.
  if (!IsValidSystemTime(st)) return false;
  const SYSTEMTIME s = ToSystem(st);
  FILETIME f;
  // The leading :: names the system's function, not this one of the same name. On failure *out is
  // left untouched.
  if (!::SystemTimeToFileTime(&s, &f)) return false;
  *out = win32::FromFILETIME(f);
  return true;
}

bool FileTimeToSystemTime(FileTime ft, SystemTime* out) {
  const FILETIME f = win32::ToFILETIME(ft);
  SYSTEMTIME s;
  if (!::FileTimeToSystemTime(&f, &s)) return false;
  *out = win32::FromSYSTEMTIME(s);
  return true;
}

// The system applies the zone's present offset, not the one in force at the given time: a January
// time converted in July gets the summer offset.
bool FileTimeToLocalFileTime(FileTime utc, FileTime* local) {
  const FILETIME f = win32::ToFILETIME(utc);
  FILETIME l;
  if (!::FileTimeToLocalFileTime(&f, &l)) return false;
  *local = win32::FromFILETIME(l);
  return true;
}

}  // namespace salvor::os
