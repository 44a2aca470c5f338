#include "support/log_directory.h"

#include <gtest/gtest.h>

#include "log_test_support.h"
#include "support/directories.h"

namespace salvor {
namespace {

using testing_support::ScratchDirectory;

TEST(ChooseLogDirectory, PluginDirectoryWhenWritableElseTheWorkingDirectoryElseTheUsersState) {
  ScratchDirectory plugin, working;
  const WString missing = plugin.file("not-there") + u"\\";

  EXPECT_EQ(ChooseLogDirectory(plugin.text(), working.text()), plugin.text());
  EXPECT_EQ(ChooseLogDirectory(missing, working.text()), working.text());
  // A working directory without its separator gets one.
  const WString bare(working.path().u16string());
  const WString chosen = ChooseLogDirectory(missing, bare);
  EXPECT_EQ(chosen.Left(bare.length()), bare);
  EXPECT_EQ(chosen.length(), bare.length() + 1);
  EXPECT_TRUE(EndsWithSeparator(chosen));

  const WString state = PerUserStateDirectory();
  ASSERT_FALSE(state.empty()) << "no per-user directory variable in this environment";
  EXPECT_EQ(ChooseLogDirectory(missing, std::nullopt), state);
  EXPECT_EQ(ChooseLogDirectory(missing, WString(missing)), state);
  EXPECT_TRUE(IsWritableDirectory(state));
  EXPECT_TRUE(EndsWithSeparator(state));
}

TEST(ChooseLogDirectory, ProbeLeavesNoFileBehind) {
  ScratchDirectory plugin;
  ASSERT_TRUE(IsWritableDirectory(plugin.text()));
  EXPECT_TRUE(std::filesystem::is_empty(plugin.path()));
  EXPECT_FALSE(IsWritableDirectory(plugin.file("missing")));
  EXPECT_FALSE(IsWritableDirectory(u""));
}

TEST(WorkingDirectory, GivenOnceSetUntilForgotten) {
  ForgetWorkingDirectory();
  EXPECT_FALSE(GivenWorkingDirectory().has_value());
  SetWorkingDirectory(u"C:\\Work");
  EXPECT_EQ(GivenWorkingDirectory().value_or(WString()), u"C:\\Work");
  SetWorkingDirectory(u"");
  EXPECT_TRUE(GivenWorkingDirectory().has_value());
  ForgetWorkingDirectory();
  EXPECT_FALSE(GivenWorkingDirectory().has_value());
}

}  // namespace
}  // namespace salvor
