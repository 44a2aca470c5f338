// The progress facility: parse percents, scaling, the engine's rows, the final report,
// the recovery reset, short status, and the command-line callback instead of queries.
#include "tree/progress.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <thread>
#include <string>

#include "posted_queries.h"
#include "support/xglobal.h"

namespace salvor {
namespace {
using testing_support::Posted;
using testing_support::RecordingDispetcher;

std::string RowsOf(const sProgressEx& p) {
  std::string out;
  for (const sReportRow& r : p.rows) out += (out.empty() ? "" : " ") + r.text.ToUtf8() + ":" + std::to_string(r.value);
  return out;
}

class ProgressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    xProgress reset;  // scale 1, offset 0, no remembered rows
    ResetParsePercent();
    ResetRecoveryProgress();
  }
  Posted posted_;
  RecordingDispetcher dispatcher_{&posted_};
};

TEST_F(ProgressTest, ParsePercentsReachTheHostStrictlyGrowingUpToAHundred) {
  const double kPercents[] = {10.7, 10.2, 11.0, 100.0, 100.0};
  for (double p : kPercents) ReportParsePercent(p);
  std::vector<sProgressEx> seen = posted_.TakeProgressEx();
  ASSERT_EQ(seen.size(), 3u);
  const struct {
    uint8_t percent;
    const char* text;
  } kExpected[] = {{10, "Scanning... (10%)"}, {11, "Scanning... (11%)"}, {100, "Scanning... (100%)"}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(seen[i].percent, kExpected[i].percent);
    EXPECT_EQ(seen[i].action.ToUtf8(), kExpected[i].text);
    EXPECT_EQ(RowsOf(seen[i]), "Folders:0 Files:0");
    EXPECT_EQ(seen[i].type, 0);
    EXPECT_EQ(seen[i].k, 0);
  }
  EXPECT_EQ(LastParsePercent(), 100);
  EXPECT_EQ(ProgressStatusText().ToUtf8(), "Scanning... (100%)");

  // Above 100, outside 0…255, NaN and infinities are dropped, whatever came before.
  ResetParsePercent();
  const double kDropped[] = {101, 255, 255.9, 256, 300, 1e300, -1, -0.5e-9, std::nan(""),
                             std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
  for (double p : kDropped) ReportParsePercent(p);
  EXPECT_TRUE(posted_.TakeProgressEx().empty());
  EXPECT_EQ(LastParsePercent(), 0);
  ReportParsePercent(0.5);  // 0 is not above the last percent either
  EXPECT_TRUE(posted_.TakeProgressEx().empty());
  ReportParsePercent(1);
  EXPECT_EQ(posted_.TakeProgressEx().size(), 1u);
}

TEST_F(ProgressTest, PercentsAreScaledAndOffsetThenTruncated) {
  const struct {
    double scale;
    int32_t offset;
    double percent;
    uint8_t reported;
  } kCases[] = {
      {0.7, 30, 50, 65}, {0.7, 30, 100, 100}, {0.7, 30, 0, 30}, {0.3, 0, 100, 30}, {0.3, 0, 50, 15},
      {0, 0, 42, 42},                   // a scale of 0 counts as 1
      {1, 0, 57.9, 57},                 // toward zero
      {1, 0, 300, 44},                  // the low 8 bits
      {1, 0, std::nan(""), 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.scale) + " " + std::to_string(c.offset) + " " + std::to_string(c.percent));
    SetProgressScale(c.scale, c.offset);
    ReportProgress(u"Recovering", c.percent);
    const std::vector<sProgressEx> seen = posted_.TakeProgressEx();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].percent, c.reported);
    EXPECT_EQ(seen[0].action.ToUtf8(), "Recovering");
  }
  // A parse percent is scaled too, while its text keeps the engine's value.
  SetProgressScale(0.3, 0);
  ReportParsePercent(50);
  const std::vector<sProgressEx> seen = posted_.TakeProgressEx();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].percent, 15);
  EXPECT_EQ(seen[0].action.ToUtf8(), "Scanning... (50%)");
  // Creating the progress object starts over at 1.0 and 0.
  xProgress fresh;
  ReportProgress(u"x", 42);
  EXPECT_EQ(posted_.TakeProgressEx().at(0).percent, 42);
}

TEST_F(ProgressTest, EngineRowsAreShownAtTheirThresholdsAndRememberedAsCopies) {
  SetProgressScale(0.3, 10);  // the engine's report is posted unscaled
  std::u16string nameA = u"Files", nameB = u"Deleted", nameC = u"Big";
  ProgressRow rows[3] = {{nameA.c_str(), 0, 5, 1, 0}, {nameB.c_str(), 0, 0, 5, 0}, {nameC.c_str(), 0, 0x100000007ull, 7, 0}};
  ReportProgressRows(u"Found", 40, rows, 3, nullptr);
  std::vector<sProgressEx> seen = posted_.TakeProgressEx();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].action.ToUtf8(), "Found");
  EXPECT_EQ(seen[0].percent, 40);
  EXPECT_EQ(RowsOf(seen[0]), "Files:5 Big:7");  // below its threshold: left out; 32 bits

  // Without rows: a report with none, and the remembered rows stay.
  ReportProgressRows(u"Again", 41, nullptr, 0, nullptr);
  seen = posted_.TakeProgressEx();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_TRUE(seen[0].rows.empty());

  // The engine's array is gone once its parse returned; the final report uses the copy.
  ReportProgress(u"Scanning... (99%)", 99);
  (void)posted_.TakeProgressEx();
  nameA.assign(u"XXXXX");
  rows[0] = ProgressRow{nullptr, 0, 0, 0, 0};
  ReportFinalProgress();
  seen = posted_.TakeProgressEx();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].percent, 100);
  EXPECT_EQ(seen[0].action.ToUtf8(), "Scanning... (99%)");
  EXPECT_EQ(RowsOf(seen[0]), "Files:5 Big:7");
}

TEST_F(ProgressTest, AFinalReportWithoutEngineRowsHasNoRowsAndNullNamesAreEmpty) {
  ReportFinalProgress();
  std::vector<sProgressEx> seen = posted_.TakeProgressEx();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].percent, 100);
  EXPECT_TRUE(seen[0].rows.empty());

  const ProgressRow unnamed[1] = {{nullptr, 0, 3, 0, 0}};
  ReportProgressRows(nullptr, 5, unnamed, 1, nullptr);
  seen = posted_.TakeProgressEx();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(RowsOf(seen[0]), ":3");
  EXPECT_TRUE(seen[0].action.empty());
}

TEST_F(ProgressTest, RecoveryCountersShowAsRowsAndTheResetStartsOver) {
  CountRecoveredFolder();
  CountRecoveredFolder();
  for (int i = 0; i < 3; ++i) CountRecoveredFile();
  AddRecoveredBytes(4096);
  ReportProgress(u"Saving", 50);
  std::vector<sProgressEx> seen = posted_.TakeProgressEx();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(RowsOf(seen[0]), "Folders:2 Files:3");

  ResetRecoveryProgress();
  EXPECT_EQ(RecoveredFolderCount(), 0u);
  EXPECT_EQ(RecoveredFileCount(), 0u);
  EXPECT_EQ(ProgressStatusText().ToUtf8(), "Brellick");
  ReportFinalProgress();
  seen = posted_.TakeProgressEx();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].action.ToUtf8(), "Brellick");
  EXPECT_EQ(seen[0].readAverage, 0);
}

TEST_F(ProgressTest, AShortStatusIsPostedAsTypeSeventyThree) {
  ReportShortStatus(u"Opening the source");
  std::lock_guard hold(posted_.lock);
  ASSERT_EQ(posted_.shortStatus.size(), 1u);
  EXPECT_EQ(posted_.shortStatus[0].action.ToUtf8(), "Opening the source");
  EXPECT_EQ(posted_.shortStatus[0].percent, 0);
  EXPECT_EQ(posted_.shortStatus[0].type, 0);
  EXPECT_EQ(posted_.shortStatus[0].k, 0);
  EXPECT_TRUE(posted_.progressEx.empty());
}

// Command-line work: the open updater's progress callback takes the reports.
std::vector<std::pair<std::string, uint32_t>> g_callbackSeen;
void SALVOR_CDECL OnProgress(const char16_t* text, uint32_t percent) {
  g_callbackSeen.emplace_back(WString(text).ToUtf8(), percent);
}

TEST_F(ProgressTest, WithACommandLineCallbackReportsGoToItInsteadOfTheHost) {
  const std::filesystem::path log = std::filesystem::temp_directory_path() /
                                    ("salvor-progress-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".log");
  g_callbackSeen.clear();
  xGlobal::InitUpdater(WString(log.u16string()), nullptr, &OnProgress, 0);
  SetProgressScale(0.3, 0);
  ReportParsePercent(50);
  ReportParsePercent(100);
  SetProgressScale(0.7, 30);
  ReportProgress(u"Saving", 50);
  ReportFinalProgress();
  xGlobal::DeinitUpdater();
  // The logger's own callback state ends with a log opened without one.
  xGlobal::InitUpdater(WString(log.u16string()), nullptr, nullptr, 0);
  xGlobal::DeinitUpdater();
  std::filesystem::remove(log);

  EXPECT_TRUE(posted_.TakeProgressEx().empty());
  const std::vector<std::pair<std::string, uint32_t>> expected = {
      {"Begin", 1}, {"Scanning... (50%)", 15}, {"Scanning... (100%)", 30}, {"Saving", 65}};
  ASSERT_GE(g_callbackSeen.size(), expected.size());
  EXPECT_EQ(std::vector(g_callbackSeen.begin(), g_callbackSeen.begin() + 4), expected);
  // The final report's 100 (with the status text of the last report to the host), then no "End".
  ASSERT_EQ(g_callbackSeen.size(), 5u);
  EXPECT_EQ(g_callbackSeen[4].second, 100u);
}

}  // namespace
}  // namespace salvor

namespace salvor {
namespace {

// A parse thread and a recovery thread report at once: status text, rate meter and rows
// are shared (the thread-sanitizer run checks that they are guarded).
TEST_F(ProgressTest, ParseAndRecoveryThreadsReportAtOnce) {
  constexpr int kRounds = 200;
  std::thread parse([] {
    const std::u16string name = u"Files";
    for (int i = 0; i < kRounds; ++i) {
      const ProgressRow row{name.c_str(), 0, static_cast<uint64_t>(i), 0, 0};
      const uint64_t bytes = 512;
      ReportProgressRows(u"Scanning", static_cast<uint8_t>(i % 100), &row, 1, &bytes);
      ReportParsePercent(i / 2.0);
    }
  });
  std::thread recovery([] {
    for (int i = 0; i < kRounds; ++i) {
      CountRecoveredFile();
      AddRecoveredBytes(4096);
      ReportProgress(u"Saving", i % 100);
      if (i % 50 == 0) ResetRecoveryProgress();
    }
  });
  parse.join();
  recovery.join();
  ReportFinalProgress();
  const std::vector<sProgressEx> seen = posted_.TakeProgressEx();
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back().percent, 100);
  EXPECT_EQ(RowsOf(seen.back()), "Files:" + std::to_string(kRounds - 1));
  EXPECT_EQ(RecoveredFileCount(), 49u);  // after the last reset at round 150
}

}  // namespace
}  // namespace salvor
