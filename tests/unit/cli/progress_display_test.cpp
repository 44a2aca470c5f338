// The whole run's progress as a display shows it, with the time and the output in the
// test's hands.
#include <gtest/gtest.h>

#include <regex>

#include "progress_display.h"

namespace salvor::cli {
namespace {

using namespace std::chrono_literals;

// Make hands the display two lambdas that hold this, so a FakeScreen must stay in place and
// outlive the display made from it. The tests declare the screen first, which destroys it last.
// Time moves only when a test adds to now, so rates and intervals come out the same on every run.
struct FakeScreen {
  std::string written;
  ProgressDisplay::Clock::time_point now = ProgressDisplay::Clock::time_point{} + 1h;
  ProgressDisplay Make(bool terminal, Chattiness chattiness = Chattiness::Normal) {
    return ProgressDisplay(terminal, chattiness, 100, [this](const std::string& text) { written += text; },
                           [this] { return now; });
  }
};

// The event only borrows path, so callers pass literals or strings that outlive it. For a totals
// event, size and count are the bytes and files of the whole run; for a file event, size is that
// file's own. Texts not given point to empty strings, not null.
abi::AccountEvent ProgressEvent(int32_t kind, uint64_t size, const char16_t* path = u"", uint32_t count = 0,
                        int32_t status = abi::kAccountRecovered) {
  abi::AccountEvent event{};
  event.structSize = sizeof event;
  event.kind = kind;
  event.status = status;
  event.sourcePath = path;
  event.outputPath = u"";
  event.reason = u"";
  event.size = size;
  event.count = count;
  return event;
}

// The parse and the recovery share one percent. A parse percent of 10 is expected to show as 2, so
// the parse fills just a part of the scale. The last look comes before Finish, so the four files
// of 1000 bytes out of 4000 must bring it to 100 by themselves.
TEST(ProgressDisplay, OneNumberFromTheParseToTheLastFileThatNeverGoesDown) {
  FakeScreen screen;
  ProgressDisplay display = screen.Make(true);
  std::vector<unsigned> seen;
  const auto look = [&] { seen.push_back(display.Percent()); };
  display.Status(u"Scanning Partition 1 (FAT32)");
  for (uint32_t percent : {10u, 50u, 30u, 100u}) {  // a percent that drops is not shown dropping
    display.Progress(u"Scanning... (x%)", percent);
    look();
  }
  display.Progress(u"Ready", 0);  // the recovery's own percent starts again from 0
  look();
  display.Account(ProgressEvent(abi::kAccountTotals, 4000, u"", 4));
  look();
  for (int i = 0; i < 4; ++i) {
    screen.now += 1s;
    display.Account(ProgressEvent(abi::kAccountFile, 1000, u"C/a.txt"));
    // The plug-in's own 3 percent arrives after each file and must not pull the shown number back.
    display.Progress(u"Saving file: a.txt... (3%)", 3);
    look();
  }
  display.Finish();
  for (size_t i = 1; i < seen.size(); ++i) EXPECT_GE(seen[i], seen[i - 1]) << "at " << i;
  EXPECT_EQ(seen.front(), 2u);
  EXPECT_EQ(seen.back(), 100u);
  EXPECT_NE(screen.written.find("scanning Partition 1 (FAT32)"), std::string::npos) << screen.written;
  // 4000 bytes are 4000 / 1024 = 3.906, shown as 3.9 KiB.
  EXPECT_NE(screen.written.find("recovering 4/4 files, 3.9 KiB of 3.9 KiB"), std::string::npos) << screen.written;
  EXPECT_NE(screen.written.find("C/a.txt"), std::string::npos);
  // The search is case-sensitive: the status text is shown with a small first letter, so a capital
  // "Scanning..." could come only from the text given to Progress.
  EXPECT_EQ(screen.written.find("Scanning..."), std::string::npos) << "the plug-in's own percent is not repeated";
  EXPECT_EQ(screen.written.back(), '\n');
}

TEST(ProgressDisplay, RateAndTimeLeftFromTheBytesCopied) {
  FakeScreen screen;
  ProgressDisplay display = screen.Make(true);
  display.Account(ProgressEvent(abi::kAccountTotals, 10 << 20, u"", 10));
  for (int i = 0; i < 2; ++i) {
    // The clock moves before each file, so two seconds have passed since the totals when the
    // second file is counted.
    screen.now += 1s;
    display.Account(ProgressEvent(abi::kAccountFile, 1 << 20, u"C/f.bin"));
  }
  display.Finish();
  // 2 MiB in 2 s: 1 MiB/s, 8 MiB to go.
  EXPECT_NE(screen.written.find("2/10 files, 2.0 MiB of 10 MiB, 1.0 MiB/s, 0:08 left"), std::string::npos)
      << screen.written;
}

TEST(ProgressDisplay, OffATerminalALineAtEachPhaseAndEveryFewSeconds) {
  FakeScreen screen;
  ProgressDisplay display = screen.Make(false);
  display.Status(u"Opening image");
  display.Account(ProgressEvent(abi::kAccountTotals, 100, u"", 100));
  for (int i = 0; i < 100; ++i) {
    screen.now += 100ms;  // 10 s in all
    display.Account(ProgressEvent(abi::kAccountFile, 1, u"C/f.bin"));
  }
  display.Finish();
  const std::string& out = screen.written;
  EXPECT_EQ(out.find('\r'), std::string::npos);
  const auto lines = std::count(out.begin(), out.end(), '\n');
  EXPECT_GE(lines, 4);  // opening, recovering, two in 10 s, the end
  // The upper bound is what catches a line written for each of the 100 files; the lower one
  // catches a display that stays silent between phases.
  EXPECT_LE(lines, 5) << out;
  EXPECT_NE(out.find("opening image\n"), std::string::npos) << out;
  EXPECT_NE(out.rfind("100% recovering 100/100 files"), std::string::npos) << out;
}

TEST(ProgressDisplay, QuietShowsNothingVerboseEveryFileWithNamesEscaped) {
  for (bool terminal : {true, false}) {
    FakeScreen quiet;
    ProgressDisplay q = quiet.Make(terminal, Chattiness::Quiet);
    q.Status(u"Opening image");
    q.Account(ProgressEvent(abi::kAccountTotals, 2, u"", 2));
    q.Account(ProgressEvent(abi::kAccountFile, 1, u"C/a"));
    q.Finish();
    EXPECT_EQ(quiet.written, "");

    FakeScreen verbose;
    ProgressDisplay v = verbose.Make(terminal, Chattiness::Verbose);
    v.Account(ProgressEvent(abi::kAccountTotals, 2, u"", 2));
    v.Account(ProgressEvent(abi::kAccountFile, 1, u"C/bell\u001b[2J.txt"));
    // The helper leaves reason empty, so it is set afterwards; the literal lives long enough for
    // the call.
    abi::AccountEvent lost = ProgressEvent(abi::kAccountFile, 1, u"C/lost.txt", 0, abi::kAccountNotRecovered);
    lost.reason = u"its clusters are unreadable";
    v.Account(lost);
    v.Finish();
    EXPECT_NE(verbose.written.find("recovered: C/bell\\x1B[2J.txt\n"), std::string::npos) << verbose.written;
    EXPECT_NE(verbose.written.find("not recovered: C/lost.txt (its clusters are unreadable)\n"), std::string::npos);
    // This holds for the terminal pass too, so the display may not use escape sequences of its own
    // in verbose mode either.
    EXPECT_EQ(verbose.written.find('\x1b'), std::string::npos);
  }
}

// Units step by 1024: 5000000000 / 2^30 is 4.66, shown as 4.7 GiB. The largest 64-bit size must
// round to 16 EiB without overflowing. 3723 s is 3600 + 2 * 60 + 3, hence 1:02:03, and a negative
// time left is held at zero.
TEST(ProgressDisplay, SizesAndDurationsAsPeopleReadThem) {
  EXPECT_EQ(HumanSize(0), "0 B");
  EXPECT_EQ(HumanSize(1023), "1023 B");
  EXPECT_EQ(HumanSize(1536), "1.5 KiB");
  EXPECT_EQ(HumanSize(5000000000ull), "4.7 GiB");
  EXPECT_EQ(HumanSize(UINT64_MAX), "16 EiB");
  EXPECT_EQ(Duration(65), "1:05");
  EXPECT_EQ(Duration(3723), "1:02:03");
  EXPECT_EQ(Duration(-4), "0:00");
}

}  // namespace
}  // namespace salvor::cli
