/*
 * Formats a file's size and last-write time as display text, with the time built from fixed
 * English name tables.
 */
#include "source/source_file_status.h"

#include "base/wformat.h"
#include "platform/clock.h"
#include "support/my_file.h"

namespace salvor {
namespace {

const char16_t* const kWeekdays[] = {u"Sun", u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat"};
const char16_t* const kMonths[] = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                   u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};

}  // namespace

SourceFileStatus DescribeSourceFile(const WString& path) {
  CMyFile file(path);
  SourceFileStatus status;
  status.size = file.SizeText(0, u',');
  os::SystemTime t{};
  // The range checks keep both table lookups in bounds: months count from 1, so month 3 reads
  // kMonths[2], "Mar". If the conversion or a check fails, time stays empty while size is still
  // returned.
  if (os::FileTimeToSystemTime(file.LastWriteTime(), &t) && t.month >= 1 && t.month <= 12 && t.dayOfWeek < 7) {
    status.time = WFormat(u"%s %s %02d %04d %02d:%02d:%02d", kWeekdays[t.dayOfWeek], kMonths[t.month - 1],
                          static_cast<int32_t>(t.day), static_cast<int32_t>(t.year), static_cast<int32_t>(t.hour),
                          static_cast<int32_t>(t.minute), static_cast<int32_t>(t.second));
  }
  return status;
}

}  // namespace salvor
