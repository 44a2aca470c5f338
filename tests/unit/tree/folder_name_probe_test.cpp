// The folder-name check: refusals that never touch the disk, probing confined to one
// private directory, leftovers that cannot decide an answer, and the fallback.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "base/wstring.h"
#include "platform/path.h"
#include "tree/folder_name_probe.h"

namespace salvor {
namespace {
namespace fs = std::filesystem;

// A probe's directory as a path of this file system.
fs::path ProbeDirectory(const FolderNameProbe& probe) {
  const std::u16string dir = ProbeDirectoryOf(probe);
  // Windows takes the UTF-16 string as it is. Elsewhere it is converted first, so that the result
  // can be compared with base_ and opened by the std::filesystem calls below.
  return fs::path::preferred_separator == L'\\' ? fs::path(dir) : fs::path(os::ToPosixPath(dir));
}

// Gives each test a directory of its own, so the entry counts speak only of what that test and its
// probe made.
class FolderNameProbeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The random number keeps test processes that run side by side out of each other's
    // directories.
    base_ = fs::temp_directory_path() / ("salvor-probe-test-" + std::to_string(std::random_device()()));
    fs::create_directories(base_);
  }
  void TearDown() override { fs::remove_all(base_); }
  // Counts direct entries only. The iterator skips "." and "..", so an empty directory gives 0; a
  // missing one throws, which fails the test.
  size_t EntriesIn(const fs::path& dir) { return std::distance(fs::directory_iterator(dir), fs::directory_iterator()); }
  fs::path base_;
};

TEST_F(FolderNameProbeTest, ProbesOnlyInsideItsOwnEmptyDirectory) {
  auto probe = MakeFolderNameProbe(base_.u16string());
  const fs::path dir = ProbeDirectory(*probe);
  // An empty path is how a probe without a directory shows itself. The counts below would then
  // have nothing to look at, so the test stops here.
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(dir.parent_path(), base_);

  struct NameCase {
    std::u16string name;
    bool valid;
  };
  const NameCase cases[] = {
      {u"ordinary", true}, {u"with blank", true}, {u"\u00e9t\u00e9", true}, {u"", false},      {u".", false},
      {u"..", false},      {u"a/b", false},       {u"a\\b", false},         {u"..\\x", false}, {u"../x", false},
      {u"/", false},       {u"\\", false},        {u"x/..", false},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(WString(c.name).ToUtf8());
    EXPECT_EQ(probe->IsValidFolderName(c.name), c.valid);
    // The lexical check alone must agree on all these names: the refused ones are empty, dot names
    // or hold a separator, and the accepted ones are ordinary on both platforms.
    EXPECT_EQ(IsLexicallyValidFolderName(c.name), c.valid);
  }
  // Nothing was made beside the probe directory, and nothing stays inside it.
  EXPECT_EQ(EntriesIn(base_), 1u);
  // The single entry of base_ is the probe directory itself. A name such as "../x" that reached
  // the disk would show up there as a second one.
  EXPECT_EQ(EntriesIn(dir), 0u);

  probe.reset();
  EXPECT_FALSE(fs::exists(dir));  // the probe directory goes with the probe
}

TEST_F(FolderNameProbeTest, LeftoversDoNotDecideTheAnswer) {
  auto probe = MakeFolderNameProbe(base_.u16string());
  const fs::path dir = ProbeDirectory(*probe);
  // A folder and a file already bear the names about to be probed, so a check that took "already
  // exists" for a refusal would answer false.
  fs::create_directory(dir / "left");
  std::ofstream(dir / "leftfile") << "x";
  EXPECT_TRUE(probe->IsValidFolderName(u"left"));
  EXPECT_TRUE(probe->IsValidFolderName(u"leftfile"));
  // Zero entries means that probing a name also cleared the leftover of that name, the file as
  // well as the folder.
  EXPECT_EQ(EntriesIn(dir), 0u);
}

TEST_F(FolderNameProbeTest, WithoutAProbeDirectoryOnlyTheLexicalRulesApply) {
  std::ofstream(base_ / "plainfile") << "x";
  auto probe = MakeFolderNameProbe((base_ / "plainfile").u16string());  // nothing can be made below a file
  EXPECT_TRUE(ProbeDirectoryOf(*probe).empty());
  // True on Windows too, unlike in the test of the file system's own rules, because here no disk
  // is asked.
  EXPECT_TRUE(probe->IsValidFolderName(u"a*b"));
  EXPECT_TRUE(probe->IsValidFolderName(u"ordinary"));
  EXPECT_FALSE(probe->IsValidFolderName(u".."));
  EXPECT_FALSE(probe->IsValidFolderName(u"a\\b"));
}

TEST_F(FolderNameProbeTest, ADirectoryRemovedUnderTheProbeIsMadeAgainOrLeavesTheLexicalRules) {
  const fs::path inner = base_ / "run";
  fs::create_directory(inner);
  auto probe = MakeFolderNameProbe(inner.u16string());
  fs::remove_all(ProbeDirectory(*probe));
  EXPECT_TRUE(probe->IsValidFolderName(u"ordinary"));
  const fs::path remade = ProbeDirectory(*probe);
  ASSERT_FALSE(remade.empty());
  EXPECT_TRUE(fs::is_directory(remade));
  EXPECT_EQ(remade.parent_path(), inner);
  // Still asks the file system, in the remade directory (Windows takes the name in its
  // safe spelling), and leaves nothing there.
  EXPECT_TRUE(probe->IsValidFolderName(u"x<y"));
  EXPECT_TRUE(fs::is_empty(remade));

  fs::remove_all(inner);  // nowhere left to probe
  EXPECT_TRUE(probe->IsValidFolderName(u"ordinary"));
  EXPECT_FALSE(probe->IsValidFolderName(u".."));
  EXPECT_TRUE(ProbeDirectoryOf(*probe).empty());
}

TEST_F(FolderNameProbeTest, TheFileSystemDecidesTheRest) {
  auto probe = MakeFolderNameProbe(base_.u16string());
  // Linux accepts every character but the separator; Windows refuses these, and takes
  // their safe spelling ("a_b"), the one a recovery writes.
  for (const char16_t* name : {u"a*b", u"what?", u"x<y", u"pipe|d"}) {
    SCOPED_TRACE(WString(name).ToUtf8());
    EXPECT_TRUE(probe->IsValidFolderName(name));
  }
  EXPECT_TRUE(probe->IsValidFolderName(std::u16string(200, u'n')));
  EXPECT_EQ(EntriesIn(ProbeDirectory(*probe)), 0u);
}

TEST_F(FolderNameProbeTest, ANameTooLongForTheFileSystemIsValidWhenItsShortenedFormIs) {
  auto probe = MakeFolderNameProbe(base_.u16string());
  struct Case {
    const char* what;
    std::u16string name;
    bool valid;
  };
  const Case cases[] = {
      {"300 ASCII characters", std::u16string(300, u'n'), true},
      // 255 UTF-16 units, as NTFS allows: 510 UTF-8 bytes, more than Linux takes.
      {"255 two-byte characters", std::u16string(255, u'\u00E9'), true},
      {"a character Windows refuses, beyond the cut", std::u16string(300, u'n') + u"*", true},
      {"a character Windows refuses, within the cut", u"*" + std::u16string(300, u'n'), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(probe->IsValidFolderName(c.name), c.valid);
  }
  EXPECT_EQ(EntriesIn(ProbeDirectory(*probe)), 0u);
}

}  // namespace
}  // namespace salvor
