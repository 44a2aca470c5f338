/*
 * Checks the clock layer: the tick counter, conversion between calendar fields and 64-bit file
 * times, and the current time in its UTC and local forms. File times count units of 100 ns from
 * the start of 1601, so one second is 10000000. A table of known instants is converted in both
 * directions, and further cases pin the limits on either side. The tests on the running clock use
 * tolerances, since time passes between their calls.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

#include "platform/sync.h"

namespace salvor::os {
namespace {

TEST(Clock, TickCountAdvancesWithTime) {
  const uint32_t before = TickCount();
  SleepMs(60);
  const uint32_t elapsed = TickCount() - before;  // unsigned: right across a wrap too
  // The floor lies below the 60 ms slept to allow for coarse ticks. The ceiling would catch a
  // wrong unit: 60 ms counted in microseconds is 60000.
  EXPECT_GE(elapsed, 40u);
  EXPECT_LT(elapsed, 10000u);
}

struct DateCase {
  SystemTime time;  // year, month, dayOfWeek (as FileTimeToSystemTime gives it), day, …
  FileTime fileTime;
};

// Known instants, checked against the Windows functions under Wine by the same table.
const DateCase kDates[] = {
    {{1601, 1, 1, 1, 0, 0, 0, 0}, 0},
    {{1900, 3, 4, 1, 0, 0, 0, 0}, 94405824000000000ull},
    {{1970, 1, 4, 1, 0, 0, 0, 0}, 116444736000000000ull},
    {{2000, 2, 2, 29, 12, 34, 56, 789}, 125963012967890000ull},
    {{2017, 12, 5, 29, 4, 50, 42, 0}, 131589966420000000ull},
    {{9999, 12, 5, 31, 23, 59, 59, 999}, 2650467743999990000ull},
};

TEST(Clock, SystemTimeAndFileTimeConvertBothWays) {
  for (const DateCase& c : kDates) {
    SCOPED_TRACE(testing::Message() << c.time.year << "-" << c.time.month << "-" << c.time.day);
    // Starts nonzero because the first row expects 0, which an unwritten result would otherwise
    // match.
    FileTime ft = 1;
    ASSERT_TRUE(SystemTimeToFileTime(c.time, &ft));
    EXPECT_EQ(ft, c.fileTime);
    SystemTime back{};
    ASSERT_TRUE(FileTimeToSystemTime(c.fileTime, &back));
    EXPECT_EQ(back.year, c.time.year);
    EXPECT_EQ(back.month, c.time.month);
    EXPECT_EQ(back.day, c.time.day);
    EXPECT_EQ(back.dayOfWeek, c.time.dayOfWeek);
    EXPECT_EQ(back.hour, c.time.hour);
    EXPECT_EQ(back.minute, c.time.minute);
    EXPECT_EQ(back.second, c.time.second);
    EXPECT_EQ(back.milliseconds, c.time.milliseconds);
  }
}

TEST(Clock, DayOfWeekIsIgnoredOnInput) {
  FileTime ft = 0;
  // The first day of 1970 was a Thursday, 4, but 6 is passed; the result must match the table's
  // row for that day.
  ASSERT_TRUE(SystemTimeToFileTime({1970, 1, 6, 1, 0, 0, 0, 0}, &ft));
  EXPECT_EQ(ft, 116444736000000000ull);
}

// Covers values just past each field's range, month lengths and the leap rule: 1900 has no 29
// February, 2000 has one but no 30th. The 1600 row is one millisecond before file times begin.
TEST(Clock, InvalidSystemTimesAreRefused) {
  const SystemTime kInvalid[] = {
      {2020, 0, 0, 1, 0, 0, 0, 0},    {2020, 13, 0, 1, 0, 0, 0, 0},   {2020, 1, 0, 0, 0, 0, 0, 0},
      {2020, 1, 0, 32, 0, 0, 0, 0},   {2020, 4, 0, 31, 0, 0, 0, 0},   {1900, 2, 0, 29, 0, 0, 0, 0},
      {2000, 2, 0, 30, 0, 0, 0, 0},   {2021, 2, 0, 29, 0, 0, 0, 0},   {2020, 1, 0, 1, 24, 0, 0, 0},
      {2020, 1, 0, 1, 0, 60, 0, 0},   {2020, 1, 0, 1, 0, 0, 60, 0},   {2020, 1, 0, 1, 0, 0, 0, 1000},
      {1600, 12, 0, 31, 23, 59, 59, 999}, {0, 1, 0, 1, 0, 0, 0, 0},
  };
  for (const SystemTime& st : kInvalid) {
    SCOPED_TRACE(testing::Message() << st.year << "-" << st.month << "-" << st.day << " " << st.hour << ":"
                                    << st.minute << ":" << st.second << "." << st.milliseconds);
    FileTime ft = 12345;
    EXPECT_FALSE(SystemTimeToFileTime(st, &ft));
  }
  SystemTime leap{};
  FileTime ft = 0;
  EXPECT_TRUE(SystemTimeToFileTime({2020, 2, 0, 29, 0, 0, 0, 0}, &ft));
  EXPECT_TRUE(FileTimeToSystemTime(ft, &leap));
  EXPECT_EQ(leap.day, 29);
}

// The largest value without the top bit still converts, to a date in the year 30828; one more is
// refused.
TEST(Clock, FileTimesFromTheTopBitUpAreRefused) {
  SystemTime st{};
  EXPECT_FALSE(FileTimeToSystemTime(0x8000000000000000ull, &st));
  EXPECT_FALSE(FileTimeToSystemTime(~0ull, &st));
  ASSERT_TRUE(FileTimeToSystemTime(0x7FFFFFFFFFFFFFFFull, &st));
  EXPECT_EQ(st.year, 30828);
  EXPECT_EQ(st.month, 9);
  EXPECT_EQ(st.day, 14);
  EXPECT_EQ(st.dayOfWeek, 4);
  EXPECT_EQ(st.hour, 2);
  EXPECT_EQ(st.minute, 48);
  EXPECT_EQ(st.second, 5);
  EXPECT_EQ(st.milliseconds, 477);
}

TEST(Clock, NowAgreesAcrossItsForms) {
  const FileTime before = UtcNowFileTime();
  const SystemTime utc = UtcNow();
  const SystemTime local = LocalNow();
  const FileTime after = UtcNowFileTime();
  FileTime utcFt = 0;
  ASSERT_TRUE(SystemTimeToFileTime(utc, &utcFt));
  // The calendar form drops everything below a millisecond, so utcFt can come out slightly lower
  // than before even though it was taken later.
  const FileTime slack = 20000000;  // 2 s
  EXPECT_GE(utcFt + slack, before);
  EXPECT_LE(utcFt, after + slack);

  FileTime localFt = 0, expectedLocal = 0;
  ASSERT_TRUE(SystemTimeToFileTime(local, &localFt));
  ASSERT_TRUE(FileTimeToLocalFileTime(after, &expectedLocal));
  // The local time was read before after, so the unsigned difference may wrap; the cast turns it
  // back into a small negative number. The limit is 3 s.
  const int64_t diff = static_cast<int64_t>(localFt - expectedLocal);
  EXPECT_LT(diff < 0 ? -diff : diff, 30000000) << "local time is the UTC time moved by the zone's offset";
}

}  // namespace
}  // namespace salvor::os
