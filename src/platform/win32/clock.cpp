// Clock: the system's own functions.
#include "platform/clock.h"

#include <windows.h>

namespace salvor::os {
namespace {

SystemTime FromSystem(const SYSTEMTIME& s) {
  return SystemTime{s.wYear, s.wMonth, s.wDayOfWeek, s.wDay, s.wHour, s.wMinute, s.wSecond, s.wMilliseconds};
}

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

FILETIME Split(FileTime ft) {
  FILETIME f;
  f.dwLowDateTime = static_cast<DWORD>(ft);
  f.dwHighDateTime = static_cast<DWORD>(ft >> 32);
  return f;
}

FileTime Join(const FILETIME& f) { return (static_cast<uint64_t>(f.dwHighDateTime) << 32) | f.dwLowDateTime; }

}  // namespace

uint32_t TickCount() { return GetTickCount(); }

SystemTime UtcNow() {
  SYSTEMTIME s;
  GetSystemTime(&s);
  return FromSystem(s);
}

SystemTime LocalNow() {
  SYSTEMTIME s;
  GetLocalTime(&s);
  return FromSystem(s);
}

FileTime UtcNowFileTime() {
  FILETIME f;
  GetSystemTimeAsFileTime(&f);
  return Join(f);
}

bool SystemTimeToFileTime(const SystemTime& st, FileTime* out) {
  // Checked here too: Wine takes 29 February of every year.
  if (!IsValidSystemTime(st)) return false;
  const SYSTEMTIME s = ToSystem(st);
  FILETIME f;
  if (!::SystemTimeToFileTime(&s, &f)) return false;
  *out = Join(f);
  return true;
}

bool FileTimeToSystemTime(FileTime ft, SystemTime* out) {
  const FILETIME f = Split(ft);
  SYSTEMTIME s;
  if (!::FileTimeToSystemTime(&f, &s)) return false;
  *out = FromSystem(s);
  return true;
}

bool FileTimeToLocalFileTime(FileTime utc, FileTime* local) {
  const FILETIME f = Split(utc);
  FILETIME l;
  if (!::FileTimeToLocalFileTime(&f, &l)) return false;
  *local = Join(l);
  return true;
}

}  // namespace salvor::os
