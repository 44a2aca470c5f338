// The names a save gives its files, on a file system that refuses what FAT refuses (as a
// FAT stick mounted on Linux does, with EINVAL; through fusefat, with EPERM) and on one
// that takes every name.
#include "output_entry.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "engine_harness.h"

namespace salvor::tsk {
namespace {

namespace fs = std::filesystem;

class OutputEntryTest : public ::testing::Test {
 protected:
  int MakeNewFile(const std::string& name) const {
    return open((dir_ / name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  }
  int MakeAsFat(const std::string& name) const {
    if (name.find_first_of("\\:*?\"<>|") != std::string::npos || name.back() == '.' || name.back() == ' ') {
      errno = fatRefusal_;
      return -1;
    }
    return MakeNewFile(name);
  }

  // The name made, or "" when nothing was.
  std::string Make(std::u16string_view component, bool asFat) {
    const OutputEntry entry = CreateUniqueEntry(component, [&](const std::string& name) {
      return asFat ? MakeAsFat(name) : MakeNewFile(name);
    });
    if (entry.fd < 0) return "";
    close(entry.fd);
    return entry.name;
  }

  const tsk_test::ScratchFolder scratch_{"salvor-output-entry"};
  const fs::path dir_{scratch_.path()};
  int fatRefusal_ = EINVAL;
};

TEST_F(OutputEntryTest, EscapedCharactersAreWrittenAsTheCharactersTheyStandFor) {
  EXPECT_EQ(Make(u"a\uF03Ab.txt", false), "a:b.txt");
  EXPECT_EQ(Make(u"q\uF05Csame.txt", false), "q\\same.txt");
  EXPECT_EQ(Make(u"trail\uF02E", false), "trail.");
  EXPECT_TRUE(LastRenaming().empty());
  EXPECT_EQ(Make(u"a\uF03Ab.txt", false), "a:b (2).txt") << "a taken name gets a variant, not a rename";
  EXPECT_TRUE(LastRenaming().empty());
  EXPECT_TRUE(fs::exists(dir_ / "a:b.txt"));
}

TEST_F(OutputEntryTest, ANameTheFileSystemRefusesIsWrittenInItsSafeSpellingAndSaidSo) {
  struct Case {
    std::u16string component;
    const char* written;
  };
  const Case cases[] = {
      {u"a\uF03Ab.txt", "a_b.txt"},
      {u"what\uF03F.txt", "what_.txt"},
      {u"trail\uF02E", "trail"},
      {u"sp\uF020", "sp"},
      {u"q\uF05Csame.txt", "q_same.txt"},
      {u"a\uF03Ab.txt", "a_b (2).txt"},  // its safe spelling is taken now
      {u"plain.txt", "plain.txt"},
  };
  for (int refusal : {EINVAL, EPERM}) {
    fatRefusal_ = refusal;
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.written) + (refusal == EPERM ? " (EPERM)" : " (EINVAL)"));
      EXPECT_EQ(Make(c.component, true), c.written);
      if (c.component == u"plain.txt") {
        EXPECT_TRUE(LastRenaming().empty());
      } else {
        const std::u16string note = LastRenaming();
        EXPECT_NE(note.find(u"refuses the name"), std::u16string::npos);
        EXPECT_NE(note.find(std::u16string(c.written, c.written + std::char_traits<char>::length(c.written))),
                  std::u16string::npos);
      }
    }
  }
}

// A plain name refused, or a safe spelling refused as well: the system's reason stands
// (EPERM then means no permission, and the recovery stops on it).
TEST_F(OutputEntryTest, ANameWithNoOtherSpellingFailsWithTheSystemsReason) {
  for (int refusal : {EILSEQ, EPERM}) {
    for (std::u16string_view component : {u"plain.txt", u"a\uF03Ab.txt"}) {
      const OutputEntry entry = CreateUniqueEntry(component, [refusal](const std::string&) {
        errno = refusal;
        return -1;
      });
      EXPECT_EQ(entry.fd, -1);
      EXPECT_EQ(entry.error, refusal);
      EXPECT_TRUE(LastRenaming().empty());
    }
  }
  EXPECT_TRUE(fs::is_empty(dir_));
}

}  // namespace
}  // namespace salvor::tsk
