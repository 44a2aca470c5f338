/*
 * Opens and closes real logs in a scratch directory and compares the machine block they contain
 * with the platform's own answers rather than fixed text, so the expectations fit the machine that
 * runs them. The block is read twice, once with BRELLICKTMP set and once with it cleared, and a
 * guard object puts the variable back when the test ends.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "log_test_support.h"
#include "platform/system.h"
#include "support/startup_blocks.h"
#include "support/windows_version.h"
#include "support/xglobal.h"

namespace salvor {
namespace {

using testing_support::LineText;
using testing_support::ReadUtf16;
using testing_support::ScratchDirectory;
using testing_support::SplitLines;

// Restores BRELLICKTMP as the test found it.
class BrellickTmp {
 public:
  BrellickTmp() : saved_(os::GetEnv(u"BRELLICKTMP")) {}
  // saved_ goes back exactly as it was read, so an empty optional clears the variable, just as
  // nullopt does in the test body.
  ~BrellickTmp() { EXPECT_TRUE(os::SetEnv(u"BRELLICKTMP", saved_)); }

 private:
  std::optional<std::u16string> saved_;
};

// Closes the log before reading it back, and strips the stamps with LineText. A log given by path
// is appended to, so each call needs a name of its own or it would return the earlier block as
// well.
std::vector<std::u16string> BlockOfANewLog(const ScratchDirectory& scratch, const char* name) {
  xGlobal::InitUpdater(scratch.file(name), nullptr, nullptr, 0);
  xGlobal::DeinitUpdater();
  std::vector<std::u16string> texts;
  for (const auto& line : SplitLines(ReadUtf16(scratch.path() / name))) texts.push_back(LineText(line));
  return texts;
}

TEST(MachineBlock, ReportsThisMachineAndTheVariableOnlyWhenSet) {
  ScratchDirectory scratch;
  BrellickTmp restore;
  ASSERT_TRUE(os::SetEnv(u"BRELLICKTMP", std::u16string(u"C:\\T")));
  const auto withVariable = BlockOfANewLog(scratch, "set.log");
  EXPECT_NE(std::find(withVariable.begin(), withVariable.end(), u"%BRELLICKTMP% [C:\\T]"), withVariable.end());

  ASSERT_TRUE(os::SetEnv(u"BRELLICKTMP", std::nullopt));
  const auto without = BlockOfANewLog(scratch, "unset.log");
  // Looks for the bare name anywhere in a line, so an entry with an empty value would fail too.
  for (const auto& line : without) EXPECT_EQ(line.find(u"BRELLICKTMP"), std::u16string::npos);

  // What the platform gives appears; what it cannot give is left out.
  auto has = [&](std::u16string_view prefix) {
    return std::any_of(without.begin(), without.end(), [&](const std::u16string& l) { return l.starts_with(prefix); });
  };
  // Each entry must be present exactly when the matching call yields a value, so both a missing
  // line and a line for an unavailable value fail.
  EXPECT_EQ(has(u"GetCurrentDirectory ["), os::CurrentDirectory().has_value());
  EXPECT_EQ(has(u"GetSystemDirectory ["), os::SystemDirectory().has_value());
  EXPECT_EQ(has(u"GetTempPath ["), os::TempDirectory().has_value());
  EXPECT_EQ(has(u"GetComputerName ["), os::ComputerName().has_value());
  WString version;
  EXPECT_EQ(has(u"GetWindowsVersion ["), GetWindowsVersion(version));
  EXPECT_TRUE(has(u"Today is ["));
  EXPECT_TRUE(has(u"__DATE__ ["));
}

}  // namespace
}  // namespace salvor
