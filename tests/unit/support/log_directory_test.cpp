/*
 * Checks where logs and the plug-in's own files are put, using real scratch directories and
 * environment variables changed for the length of a test. The first tests offer writable and
 * missing candidates to the choice of a log directory. The next ones set XDG_STATE_HOME and HOME
 * through a scoped guard, then look at the directory that gets made and at what happens to a log
 * past its size limit. The last covers the remembered working directory, which is kept outside any
 * object, so the test clears it before and after.
 */
#include "support/log_directory.h"

#include <gtest/gtest.h>

#include <fstream>

#include "log_test_support.h"
#include "platform/own_files.h"
#include "platform/system.h"
#include "support/directories.h"
#include "support/xglobal.h"

namespace salvor {
namespace {

using testing_support::ScratchDirectory;

TEST(ChooseLogDirectory, PluginDirectoryWhenWritableElseTheWorkingDirectoryElseTheUsersState) {
  ScratchDirectory plugin, working;
  // Only a name: nothing creates this directory, so it fails as a candidate wherever it is passed
  // below.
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
  // A working directory that was given but can't be written counts the same as none given, so both
  // calls end at the per-user directory.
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

// Sets an environment variable for one test and puts the old value back.
class ScopedVariable {
 public:
  // The old value is read before the body overwrites it. A variable that was unset is saved as
  // nullopt, and the destructor hands that back so it ends up unset again.
  ScopedVariable(std::u16string_view name, std::optional<std::u16string> value) : name_(name), saved_(os::GetEnv(name)) {
    EXPECT_TRUE(os::SetEnv(name_, value));
  }
  ~ScopedVariable() { EXPECT_TRUE(os::SetEnv(name_, saved_)); }

 private:
  std::u16string name_;
  std::optional<std::u16string> saved_;
};

// Where the plug-in's own files go: the module's directory on Windows; on POSIX the
// per-user state directory, whatever the module's directory, made private when missing.
TEST(OwnFilesDirectory, ThePerUserStateDirectoryWhereThePlatformMapsIt) {
  ScratchDirectory scratch;
  const std::u16string module(scratch.file("lib").view());
  // Without a mapping the module's directory comes back unchanged, and the table of POSIX cases
  // does not apply.
  if (!os::OwnFilesDirectoryIsMapped()) {
    EXPECT_EQ(os::OwnFilesDirectory(module), module);
    return;
  }
  const std::string root = scratch.path().string();
  // The expected path is the state directory plus salvor/, or .local/state/salvor/ under the home
  // when the state variable is unset, empty or relative. The deep/er/ row also needs missing
  // parents made and its trailing slash not doubled.
  struct Case {
    std::optional<std::string> state, home;
    std::string expected;  // empty: the account's own home
  } cases[] = {
      {root + "/xdg", root + "/home", root + "/xdg/salvor/"},
      {root + "/deep/er/", root + "/home", root + "/deep/er/salvor/"},
      {std::nullopt, root + "/home", root + "/home/.local/state/salvor/"},
      {std::string(), root + "/home", root + "/home/.local/state/salvor/"},
      {"relative/state", root + "/home", root + "/home/.local/state/salvor/"},  // ignored, as the rules say
  };
  for (const Case& c : cases) {
    auto u16 = [](const std::optional<std::string>& v) {
      return v ? std::optional<std::u16string>(WString::FromUtf8(*v).view()) : std::nullopt;
    };
    // Both guards end with each pass of the loop, so every row starts from the real environment
    // and not from the row before.
    ScopedVariable state(u"XDG_STATE_HOME", u16(c.state)), home(u"HOME", u16(c.home));
    const std::u16string directory = os::OwnFilesDirectory(module);
    EXPECT_EQ(WString(directory).ToUtf8(), c.expected);
    const std::filesystem::path made(c.expected);
    ASSERT_TRUE(std::filesystem::is_directory(made)) << c.expected;
    // Masking with all and comparing for equality makes any group or other permission fail, as
    // well as a missing owner one.
    EXPECT_EQ(std::filesystem::status(made).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
    // The environment differs between rows, so a directory remembered from an earlier row would
    // show up here.
    EXPECT_EQ(WString(LogDirectory()).ToUtf8(), c.expected);
  }
  // The module path was passed in every row, yet it must not have been created.
  EXPECT_FALSE(std::filesystem::exists(scratch.path() / "lib"));
}

TEST(OwnFilesDirectory, ALargeKeptLogIsSetAsideOnceWhenNextOpened) {
  ScratchDirectory state;
  ScopedVariable variable(u"XDG_STATE_HOME", std::u16string(state.path().u16string()));
  const WString log = xGlobal::MakeSourceLogPath(u"D:\\images\\disk.img");
  const std::filesystem::path path(log.view()), old(std::u16string(log.view()) + u".old");
  auto write = [](const std::filesystem::path& p, const std::string& text, uintmax_t size) {
    { std::ofstream(p, std::ios::binary) << text; }
    // Resizing keeps the text at the front of the file, so a large log can still be recognised by
    // its first bytes after it is renamed. The stream is closed by its own block first, so the
    // text is written out before the size changes.
    std::filesystem::resize_file(p, size);
  };
  if (!os::OwnFilesDirectoryIsMapped()) {
    // Windows keeps every log whole, as it always did.
    write(path, "big", kKeptLogLimit + 1);
    SetAsideLargeLog(log);
    EXPECT_EQ(std::filesystem::file_size(path), kKeptLogLimit + 1);
    std::filesystem::remove(path);
    return;
  }
  ASSERT_EQ(path.parent_path(), state.path() / "salvor");

  // The limit itself is still allowed: exactly kKeptLogLimit bytes stay in place, and one byte
  // more is set aside.
  write(path, "at the limit", kKeptLogLimit);
  SetAsideLargeLog(log);
  EXPECT_EQ(std::filesystem::file_size(path), kKeptLogLimit);
  EXPECT_FALSE(std::filesystem::exists(old));

  write(old, "older", 5);
  write(path, "past the limit", kKeptLogLimit + 1);
  // Nothing calls SetAsideLargeLog here: opening the log must do it, replacing the older .old
  // file. The updater is shut down before the sizes are read.
  xGlobal::InitUpdater(log, nullptr, nullptr, 0);
  xGlobal::Write(u"fresh");
  xGlobal::DeinitUpdater();
  ASSERT_EQ(std::filesystem::file_size(old), kKeptLogLimit + 1);  // one kept, the older one gone
  // 14 is the length of "past the limit", the text planted at the front of the large log.
  std::string head(14, '\0');
  std::ifstream(old, std::ios::binary).read(head.data(), 14);
  EXPECT_EQ(head, "past the limit");
  EXPECT_LT(std::filesystem::file_size(path), 64 * 1024u);  // the new log: its mark, blocks and line

  // A log outside that directory, given by a host, is the host's to keep.
  ScratchDirectory elsewhere;
  const std::filesystem::path given = elsewhere.path() / "given.log";
  write(given, "host", kKeptLogLimit + 1);
  SetAsideLargeLog(WString(given.u16string()));
  EXPECT_EQ(std::filesystem::file_size(given), kKeptLogLimit + 1);
  EXPECT_FALSE(std::filesystem::exists(elsewhere.path() / "given.log.old"));
}

TEST(WorkingDirectory, GivenOnceSetUntilForgotten) {
  ForgetWorkingDirectory();
  EXPECT_FALSE(GivenWorkingDirectory().has_value());
  SetWorkingDirectory(u"C:\\Work");
  EXPECT_EQ(GivenWorkingDirectory().value_or(WString()), u"C:\\Work");
  // An empty directory still counts as given; only forgetting brings back the state of none given.
  SetWorkingDirectory(u"");
  EXPECT_TRUE(GivenWorkingDirectory().has_value());
  ForgetWorkingDirectory();
  EXPECT_FALSE(GivenWorkingDirectory().has_value());
}

}  // namespace
}  // namespace salvor
