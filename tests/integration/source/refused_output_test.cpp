// Outputs that refuse a recovery's folders, as users have them: a folder they may not
// write into stops the recovery with the file-error form and the reason in words; a
// file or a link standing where a folder goes leaves that folder's subtree out (told to
// the account) and nothing is written through the link.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "../account_events.h"
#include "../plugin_host_fixture.h"
#include "platform/path.h"

namespace salvor {
namespace {
namespace fs = std::filesystem;
using namespace testing_support;

constexpr const char* kTwoVolumes =
    "result 1\n"
    "element type=1 id=1 name=\"C\"\n"
    "element type=2 id=2 parent=0 volume=1 name=\"Docs\"\n"
    "element type=4 id=3 parent=2 volume=1 size=3 name=\"a.txt\"\n"
    "element type=4 id=4 parent=0 volume=1 size=4 name=\"b.txt\"\n"
    "element type=1 id=10 name=\"D\"\n"
    "element type=4 id=11 parent=0 volume=10 size=5 name=\"d.txt\"\n";

// Whether this process may write into a folder without write permission (root may).
bool WritesIntoReadOnlyFolders(const fs::path& scratch) {
  const fs::path probe = scratch / "probe";
  fs::create_directories(probe);
  fs::permissions(probe, fs::perms::owner_read | fs::perms::owner_exec);
  const bool wrote = static_cast<bool>(std::ofstream(probe / "x"));
  fs::permissions(probe, fs::perms::owner_all);
  fs::remove_all(probe);
  return wrote;
}

class RefusedOutput : public PluginHostTest {
 protected:
  void SetUp() override {
    PluginHostTest::SetUp();
    ASSERT_TRUE(account_.Listen(host_));
  }
  AccountEvents account_;
};

TEST_F(RefusedOutput, AnOutputFolderWithoutWriteAccessStopsWithTheReason) {
  if (WritesIntoReadOnlyFolders(folder_.path())) GTEST_SKIP() << "this user writes into read-only folders";
  OpenAndParse(kTwoVolumes);
  fs::create_directories(Out());
  fs::permissions(Out(), fs::perms::owner_read | fs::perms::owner_exec);
  PostRecovery(Out());
  const bool stopped = WaitForForm(u"The recovered files cannot be written.").has_value();
  fs::permissions(Out(), fs::perms::owner_all);
  ASSERT_TRUE(stopped);
  EXPECT_TRUE(fs::is_empty(Out()));
  const auto folders = account_.OfKind(abi::kAccountFolder);
  ASSERT_EQ(folders.size(), 1u);
  EXPECT_TRUE(folders[0].reason.starts_with(u"cannot write into ")) << WString(folders[0].reason).ToUtf8();
  EXPECT_TRUE(folders[0].reason.ends_with(u": permission denied")) << WString(folders[0].reason).ToUtf8();
  EXPECT_TRUE(account_.OfKind(abi::kAccountFile).empty());
}

// Folders nested past the system's path limit (POSIX: PATH_MAX bytes): the folder that
// passes it is refused by the system itself and left out with its words.
TEST_F(RefusedOutput, AFolderPastThePathLimitIsLeftOutWithTheSystemsWords) {
  const os::PathLimits limits = os::OutputPathLimits();
  if (limits.path < 1000) GTEST_SKIP() << "this system's limit is checked before any folder is made";
  std::string scenario = "result 1\nelement type=1 id=1 name=\"C\"\n";
  const std::string name(250, 'n');
  const size_t levels = limits.path / 251 + 2;
  for (size_t i = 0; i < levels; ++i)
    scenario += "element type=2 id=" + std::to_string(i + 2) + " parent=" + std::to_string(i == 0 ? 0 : i + 1) +
                " volume=1 name=\"" + name + "\"\n";
  scenario += "element type=4 id=900 parent=" + std::to_string(levels + 1) + " volume=1 size=1 name=\"deep.txt\"\n";
  scenario += "element type=4 id=901 parent=0 volume=1 size=2 name=\"top.txt\"\n";
  OpenAndParse(scenario);
  PostRecovery(Out());
  ASSERT_TRUE(WaitForForm(u"Recovered "));
  const auto files = account_.OfKind(abi::kAccountFile);
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(account_.Find(files, u"/top.txt")->status, abi::kAccountRecovered);
  const AccountRecord* deep = account_.Find(files, u"/deep.txt");
  EXPECT_EQ(deep->status, abi::kAccountNotRecovered);
  EXPECT_TRUE(deep->reason.ends_with(u": file name too long")) << WString(deep->reason).ToUtf8();
  ASSERT_EQ(account_.OfKind(abi::kAccountFolder).size(), 1u);
}

struct InTheWayCase {
  const char* name;
  bool link;  // a link to another folder, else a plain file
};

class ThingInTheWay : public RefusedOutput, public ::testing::WithParamInterface<InTheWayCase> {
 protected:
  // The setting is the process's: the tests after this one must not inherit it.
  void TearDown() override {
    host_.UseExternStatusStrings(false);
    RefusedOutput::TearDown();
  }
};

// With external status strings the files go into the output folder itself, where the
// user's own files may stand.
TEST_P(ThingInTheWay, LeavesOutThatFolderAloneAndWritesNothingThroughIt) {
  ASSERT_TRUE(host_.UseExternStatusStrings(true));
  OpenAndParse(kTwoVolumes);
  fs::create_directories(Out());
  const fs::path elsewhere = folder_.path() / "elsewhere";
  fs::create_directories(elsewhere);
  if (GetParam().link) {
    std::error_code error;
    fs::create_directory_symlink(elsewhere, Out() / "C", error);
    if (error) GTEST_SKIP() << "no links here: " << error.message();
  } else {
    std::ofstream(Out() / "C") << "mine";
  }
  PostRecovery(Out());
  ASSERT_TRUE(host_.WaitUntil(
      [&](const std::vector<kit::QuerySnapshot>&) { return account_.Find(account_.OfKind(abi::kAccountFile), u"D/d.txt"); },
      20000));

  EXPECT_TRUE(fs::is_empty(elsewhere));
  if (!GetParam().link) {
    std::ifstream in(Out() / "C");
    std::string mine;
    in >> mine;
    EXPECT_EQ(mine, "mine");  // the user's file stays as it was
  }
  EXPECT_EQ(fs::file_size(Out() / "D" / "d.txt"), 5u);
  const auto folders = account_.OfKind(abi::kAccountFolder);
  ASSERT_EQ(folders.size(), 1u);
  EXPECT_EQ(folders[0].source, u"C");
  EXPECT_TRUE(folders[0].reason.ends_with(u": a file or link of that name is in the way"))
      << WString(folders[0].reason).ToUtf8();
  const auto files = account_.OfKind(abi::kAccountFile);
  for (const char16_t* lost : {u"C/Docs/a.txt", u"C/b.txt"}) {
    const AccountRecord* e = account_.Find(files, lost);
    ASSERT_NE(e, nullptr) << WString(lost).ToUtf8();
    EXPECT_EQ(e->status, abi::kAccountNotRecovered);
    EXPECT_EQ(e->reason, folders[0].reason);
  }
  EXPECT_EQ(account_.Find(files, u"D/d.txt")->status, abi::kAccountRecovered);
}

INSTANTIATE_TEST_SUITE_P(Output, ThingInTheWay, ::testing::Values(InTheWayCase{"AFile", false}, InTheWayCase{"ALink", true}),
                         [](const ::testing::TestParamInfo<InTheWayCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace salvor
