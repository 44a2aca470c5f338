#include "support/br_report.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace salvor::BrUtils {
namespace {

using Rows = std::vector<std::vector<std::u16string>>;

struct Columns {
  char16_t** column[4] = {nullptr, nullptr, nullptr, nullptr};
  int32_t count = 0;
};

Columns Build(BrReport& report) {
  Columns c;
  c.count = report.BuildColumns(&c.column[0], &c.column[1], &c.column[2], &c.column[3]);
  return c;
}

// Reads the columns the way a host does: down to the null entry, which every column
// must reach at the same row.
Rows Read(const Columns& c) {
  Rows rows;
  for (size_t r = 0;; ++r) {
    int nulls = 0;
    for (auto* column : c.column) nulls += column[r] == nullptr;
    if (nulls == 4) return rows;
    EXPECT_EQ(nulls, 0) << "columns of unequal length at row " << r;
    if (nulls != 0) return rows;
    rows.push_back({c.column[0][r], c.column[1][r], c.column[2][r], c.column[3][r]});
  }
}

TEST(BrReport, LaysOutTheResultRowAndTheStatisticsInTheOrderAdded) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::u16string, std::u16string>> rows;  // name, value
    int32_t result;
    Rows expected;
  };
  const Case cases[] = {
      {"fresh report", {}, BrReport::kInitialResult, {{u"", u"", u"1", u""}}},
      {"5 files in 2 folders",
       {{u"Folders count", u"2"}, {u"Files count", u"5"}},
       BrReport::kFilesRecovered,
       {{u"", u"", u"3", u""}, {u"Folders count", u"2", u"", u" "}, {u"Files count", u"5", u"", u" "}}},
      {"nothing written", {{u"Folders count", u"0"}, {u"Files count", u"0"}}, BrReport::kInitialResult,
       {{u"", u"", u"1", u""}, {u"Folders count", u"0", u"", u" "}, {u"Files count", u"0", u"", u" "}}},
      // Any result other than 3 is shown as 1.
      {"odd result", {}, -20, {{u"", u"", u"1", u""}}},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.what);
    BrReport report;
    for (const auto& [name, value] : tc.rows) report.AddRow(value.c_str(), name.c_str());
    report.SetResult(tc.result);
    const Columns c = Build(report);
    EXPECT_EQ(c.count, static_cast<int32_t>(tc.rows.size() + 1));
    EXPECT_EQ(Read(c), tc.expected);
  }
}

TEST(BrReport, RowsOfSuccessiveRecoveriesAccumulateAndAResultOfThreeStays) {
  BrReport report;
  report.AddRow(u"1", u"Folders count");
  report.AddRow(u"4", u"Files count");
  report.SetResult(BrReport::kFilesRecovered);
  report.AddRow(u"0", u"Folders count");
  report.AddRow(u"0", u"Files count");
  const Rows rows = Read(Build(report));
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0][2], u"3");
  EXPECT_EQ(rows[2], (std::vector<std::u16string>{u"Files count", u"4", u"", u" "}));
  EXPECT_EQ(rows[4], (std::vector<std::u16string>{u"Files count", u"0", u"", u" "}));
}

TEST(BrReport, EveryBuildIsFreshAndEarlierBuildsStayReadable) {
  BrReport report;
  report.AddRow(u"2", u"Folders count");
  const Columns first = Build(report);
  const Columns second = Build(report);
  for (int c = 0; c < 4; ++c) EXPECT_NE(first.column[c], second.column[c]);
  EXPECT_NE(first.column[0][1], second.column[0][1]);  // texts are copies too
  EXPECT_EQ(Read(first), Read(second));

  // A row added later and a changed result leave the older columns as they were.
  const Rows before = Read(first);
  report.AddRow(u"9", u"Files count");
  report.SetResult(BrReport::kFilesRecovered);
  const Columns third = Build(report);
  EXPECT_EQ(Read(first), before);
  EXPECT_EQ(Read(third).size(), 3u);
  EXPECT_EQ(Read(third)[0][2], u"3");
}

TEST(BrReport, TheModuleInstanceIsOneObject) {
  EXPECT_EQ(&BrReport::Instance(), &BrReport::Instance());
}

TEST(BrReport, ABuildNeverSeesAHalfAddedRow) {
  BrReport report;
  std::thread adder([&] {
    for (int i = 0; i < 500; ++i) report.AddRow(u"7", u"Files count");
  });
  for (int i = 0; i < 200; ++i) {
    const Rows rows = Read(Build(report));
    for (size_t r = 1; r < rows.size(); ++r) ASSERT_EQ(rows[r][1], u"7");
  }
  adder.join();
  EXPECT_EQ(Read(Build(report)).size(), 501u);
}

}  // namespace
}  // namespace salvor::BrUtils
