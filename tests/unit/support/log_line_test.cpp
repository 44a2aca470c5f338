#include "support/log_line.h"

#include <gtest/gtest.h>

#include "base/source_log_name.h"
#include "platform/module.h"
#include "support/xbrcmn.h"

namespace salvor {
namespace {

// The date is fixed because the expected lines show only the time; fields not set here stay zero.
os::SystemTime At(uint16_t hour, uint16_t minute, uint16_t second) {
  os::SystemTime t{};
  t.year = 2026;
  t.month = 12;
  t.day = 22;
  t.hour = hour;
  t.minute = minute;
  t.second = second;
  return t;
}

// Three is added to the hour and nothing carries into a new day: 22:15:07 gives 25:15:07. Each
// line closes with a space and a newline, so an empty text leaves two spaces after the stamp.
TEST(FormatLogLine, StampIsUtcPlusThreeHoursNeverWrapped) {
  struct Case {
    LogLineKind kind;
    os::SystemTime utc;
    std::u16string_view text;
    std::u16string_view line;
  } const cases[] = {
      {LogLineKind::Normal, At(22, 15, 7), u"hello", u"[25:15:07] hello \n"},
      {LogLineKind::Normal, At(0, 0, 0), u"", u"[03:00:00]  \n"},
      {LogLineKind::Normal, At(21, 59, 59), u"a", u"[24:59:59] a \n"},
      {LogLineKind::Normal, At(23, 1, 2), u"b", u"[26:01:02] b \n"},
      {LogLineKind::Error, At(11, 2, 9), u"Disk full", u"[14:02:09][ERROR] Disk full \n"},
      // Data never becomes a template.
      {LogLineKind::Normal, At(11, 2, 9), u"100%s %d {x}", u"[14:02:09] 100%s %d {x} \n"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatLogLine(c.kind, c.utc, c.text), c.line);
}

// Only the part before the extension is measured. The 40-character stem keeps its first 15 and
// last 15 characters around (...), which makes 35, and a stem of 35 stays whole. In a.<forty> the
// stem is just a, so the long extension is left alone. A path ending in a separator gives empty
// braces.
TEST(SourceLogFileName, NameOfTheSourceFileShortenedWhenLong) {
  const std::u16string forty = u"abcdefghijklmnopqrstuvwxyz0123456789ABCD";
  ASSERT_EQ(forty.size(), 40u);
  struct Case {
    std::u16string_view handle;
    std::u16string source;
    std::u16string name;
  } const cases[] = {
      {u"kqd", u"D:\\Backups\\Mail.bkf", u"kqd_dspch_{Mail.bkf}_unicode.log"},
      {u"", u"DrivesInfo", u"_dspch_{DrivesInfo}_unicode.log"},
      {u"qvt", u"/srv/images/disk.img", u"qvt_dspch_{disk.img}_unicode.log"},
      {u"kqd", u"C:mixed/sep\\name.dmp", u"kqd_dspch_{name.dmp}_unicode.log"},
      {u"kqd", u"D:\\" + forty + u".bkf", u"kqd_dspch_{abcdefghijklmno(...)z0123456789ABCD.bkf}_unicode.log"},
      {u"kqd", u"D:\\" + forty, u"kqd_dspch_{abcdefghijklmno(...)z0123456789ABCD}_unicode.log"},
      {u"kqd", u"D:\\" + forty.substr(0, 35) + u".x", u"kqd_dspch_{" + forty.substr(0, 35) + u".x}_unicode.log"},
      {u"kqd", u"D:\\a." + forty, u"kqd_dspch_{a." + forty + u"}_unicode.log"},
      {u"kqd", u"D:\\dir.with.dots\\noext", u"kqd_dspch_{noext}_unicode.log"},
      {u"kqd", u"D:\\100% {odd} %s.bkf", u"kqd_dspch_{100% {odd} %s.bkf}_unicode.log"},
      {u"kqd", u"\\\\.\\PhysicalDrive0", u"kqd_dspch_{PhysicalDrive0}_unicode.log"},
      {u"kqd", u"C:\\", u"kqd_dspch_{}_unicode.log"},
  };
  for (const Case& c : cases) EXPECT_EQ(SourceLogFileName(c.handle, c.source).ToUtf8(), WString(c.name).ToUtf8());
}

TEST(xBrcmn, DirectoryEndsAfterTheLastSeparator) {
  EXPECT_EQ(xBrcmn::DirectoryOf(u"C:\\Program Files\\Host\\plugin.dll"), u"C:\\Program Files\\Host\\");
  EXPECT_EQ(xBrcmn::DirectoryOf(u"/usr/lib/salvor/libsalvor.so"), u"/usr/lib/salvor/");
  EXPECT_EQ(xBrcmn::DirectoryOf(u"plugin.dll"), u"");
  // In a test the plug-in's code is linked into the executable, so its directory is the executable's.
  const WString directory = xBrcmn::Instance().directory();
  ASSERT_FALSE(directory.empty());
  EXPECT_EQ(directory, xBrcmn::DirectoryOf(os::ExecutablePath()));
  // A separately constructed object must find the same directory as the shared instance.
  EXPECT_EQ(xBrcmn().directory(), directory);
}

}  // namespace
}  // namespace salvor
