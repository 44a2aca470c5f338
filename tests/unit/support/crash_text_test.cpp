/*
 * Composes the dump path, the description path and the exception text into fixed-size buffers and
 * compares each whole result, then overfills a small buffer.
 */
#include "support/crash_text.h"

#include <gtest/gtest.h>

namespace salvor {
namespace {

TEST(CrashText, DumpPathDescriptionAndItsFixedRoom) {
  CrashPath dump;
  // The third value is the day of the week and stays out of the name, so 5, 29 gives day 29.
  ComposeCrashDumpPath(u"C:\\Plugins\\", os::SystemTime{2017, 12, 5, 29, 4, 50, 42, 0}, dump);
  EXPECT_EQ(dump.view(), u"C:\\Plugins\\crashdump_2017.12.29_04.50.42.dmp");
  CrashPath other;
  ComposeCrashDumpPath(u"/opt/x/", os::SystemTime{2026, 1, 0, 2, 23, 0, 9, 0}, other);
  EXPECT_EQ(other.view(), u"/opt/x/crashdump_2026.01.02_23.00.09.dmp");

  CrashPath description;
  ComposeDescriptionPath(u"C:\\Plugins\\", description);
  EXPECT_EQ(description.view(), u"C:\\Plugins\\excdesc.log");

  CrashMessage text;
  ComposeExceptionDescription(0xC0000005u, 0x401A2Bu, 0x0u, text);
  EXPECT_EQ(text.view(), u"Exception:\nCode=0xC0000005\nAddress=0x401A2B\nFlags=0x0");
  CrashMessage flags;
  // Flags print in lower-case hex, unlike the code and the address.
  ComposeExceptionDescription(0xDEADBEEFu, 0, 0x1au, flags);
  EXPECT_EQ(flags.view(), u"Exception:\nCode=0xDEADBEEF\nAddress=0x0\nFlags=0x1a");

  // A directory longer than the room is cut, never written past the buffer.
  FixedText<8> small;
  // Eight units hold seven characters and the terminator, so 789 is dropped.
  small.Append(u"0123456789");
  EXPECT_EQ(small.view(), u"0123456");
  EXPECT_EQ(small.c_str()[7], u'\0');
}

}  // namespace
}  // namespace salvor
