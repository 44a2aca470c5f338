#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include "../../beside_the_test.h"
#include "../account_events.h"
#include "abi/plugin_exports.h"
#include "abi/product_exports.h"
#include "base/wstring.h"
#include "kit/plugin_host.h"
#include "platform/module.h"

namespace salvor {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using testing_support::BesideTheTest;

// UTF-16LE log text as UTF-8, for searching.
std::string ReadLog(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  const std::string raw = bytes.str();
  std::u16string text;
  for (size_t i = 0; i + 1 < raw.size(); i += 2)
    text += static_cast<char16_t>(static_cast<unsigned char>(raw[i]) | (static_cast<unsigned char>(raw[i + 1]) << 8));
  return WString(text).ToUtf8();
}

// The folder of this process's tests, unique: other builds of the same tests may run at
// the same time. Removed only at the end: the plug-in keeps a folder of its own for the
// whole process inside the working directory the first test gave it.
const fs::path& RunFolder() {
  static const fs::path dir = fs::path(testing::TempDir()) / ("file_recover_" + std::to_string(std::random_device()()));
  return dir;
}
class RemoveRunFolder : public testing::Environment {
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(RunFolder(), ignored);
  }
};
testing::Environment* const g_removeRunFolder = testing::AddGlobalTestEnvironment(new RemoveRunFolder);

class FileRecoverTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = RunFolder() / testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "out");
    ASSERT_TRUE(host_.LoadEngine(WString::FromUtf8(SALVOR_SCRIPTED_ENGINE).view()));
    ASSERT_TRUE(host_.LoadPlugin(BesideTheTest(u"" SALVOR_PLUGIN_FILE))) << WString(host_.lastError()).ToUtf8();
    fileRecover_ = host_.ExportAs<abi::FileRecoverFn>(abi::kExportFileRecover);
    ASSERT_NE(fileRecover_, nullptr);
  }

  fs::path Scenario(const std::string& text) {
    const fs::path path = dir_ / "scenario.txt";
    std::ofstream(path) << text;
    return path;
  }
  void Initialize(bool withLog = true) {
    host_.DllInitialize(dir_.u16string());
    if (withLog) host_.SetLogPath((dir_ / "run.log").u16string());
  }
  int32_t Recover(const fs::path& source) {
    const std::u16string argument = source.u16string() + u'\u0001';
    return fileRecover_(argument.c_str(), (dir_ / "out").u16string().c_str(), "");
  }
  std::vector<fs::path> RecoveredFiles() {
    std::vector<fs::path> files;
    for (const auto& e : fs::recursive_directory_iterator(dir_ / "out"))
      if (e.is_regular_file()) files.push_back(fs::relative(e.path(), dir_ / "out"));
    std::sort(files.begin(), files.end());
    return files;
  }
  // Safe while the plug-in is still creating folders under the output.
  bool HasRecovered(const std::string& name) {
    std::error_code error;
    for (fs::recursive_directory_iterator it(dir_ / "out", error), end; !error && it != end; it.increment(error))
      if (it->path().filename() == name) return true;
    return false;
  }

  fs::path dir_;
  kit::PluginHost host_;
  abi::FileRecoverFn fileRecover_ = nullptr;
};

constexpr const char* kTwoFolders =
    "element type=1 id=1 name=\"C:\"\n"
    "element type=2 id=2 parent=0 volume=1 name=\"Docs\"\n"
    "element type=4 id=3 parent=2 volume=1 size=100 name=\"a.txt\"\n"
    "element type=4 id=4 parent=2 volume=1 size=200 name=\"b.txt\"\n"
    "element type=2 id=5 parent=0 volume=1 name=\"Pics\"\n"
    "element type=4 id=6 parent=5 volume=1 size=300 name=\"c.jpg\"\n"
    "percent 50\npercent 100\n";

TEST_F(FileRecoverTest, WithoutSetUpItReturnsMinusTwoAndWritesNothing) {
  EXPECT_EQ(Recover(Scenario(kTwoFolders)), -2);
  EXPECT_TRUE(RecoveredFiles().empty());
  EXPECT_FALSE(fs::exists(dir_ / "run.log"));
  Initialize(false);  // DllInitialize alone is not enough
  EXPECT_EQ(Recover(Scenario(kTwoFolders)), -2);
  EXPECT_FALSE(fs::exists(dir_ / "run.log"));
}

TEST_F(FileRecoverTest, RecoversTheWholeSourceWithProgressStatusAndReport) {
  Initialize();
  ASSERT_EQ(Recover(Scenario(kTwoFolders)), 0);
  const auto files = RecoveredFiles();
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[0].filename(), "a.txt");
  EXPECT_EQ(fs::file_size(dir_ / "out" / files[2]), 300u);

  const std::string log = ReadLog(dir_ / "run.log");
  for (const char* line : {"FileRecover - Start working.", "Starting parsing process", "Parsing process ended",
                           "Starting recover process", "Recover process ended", "FileRecover - finished working."})
    EXPECT_NE(log.find(line), std::string::npos) << line;

  const auto progress = host_.ProgressReports();
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.front().text, u"Begin");
  EXPECT_EQ(progress.front().percent, 1u);
  bool pastParse = false;
  for (size_t i = 1; i < progress.size(); ++i) {
    EXPECT_GT(progress[i].percent, progress[i - 1].percent);
    if (progress[i].percent > 30) pastParse = true;
  }
  EXPECT_TRUE(pastParse);
  EXPECT_LE(progress.back().percent, 100u);
  const auto texts = host_.StatusTexts();
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.back(), u"done");

  char16_t** columns[4] = {};
  host_.ExportAs<abi::RecoveryReportFn>(abi::kExportRecoveryReport)(&columns[0], &columns[1], &columns[2], &columns[3]);
  EXPECT_EQ(std::u16string(columns[2][0]), u"3");
  EXPECT_EQ(std::u16string(columns[0][1]), u"Folders count");
  size_t folders = 0;
  for (const auto& e : fs::recursive_directory_iterator(dir_ / "out")) folders += e.is_directory();
  EXPECT_EQ(WString(columns[1][1]).ToUtf8(), std::to_string(folders - 1));  // below the dated folder
  EXPECT_EQ(std::u16string(columns[0][2]), u"Files count");
  EXPECT_EQ(std::u16string(columns[1][2]), u"3");
  EXPECT_EQ(columns[0][3], nullptr);

  // Unregistered on the way out: a second call and an interactive registration work.
  const size_t firstRun = progress.size();
  EXPECT_EQ(Recover(Scenario(kTwoFolders)), 0);
  // The second run reports its parse percents (50 and 100 make 15 and 30) afresh.
  const auto again = host_.ProgressReports();
  ASSERT_GT(again.size(), firstRun);
  std::vector<uint32_t> parsePercents;
  for (size_t i = firstRun; i < again.size(); ++i)
    if (again[i].percent > 1 && again[i].percent <= 30) parsePercents.push_back(again[i].percent);
  EXPECT_EQ(parsePercents, (std::vector<uint32_t>{15, 30}));
  EXPECT_EQ(host_.Register(), 0);
  EXPECT_EQ(host_.Unregister(), 0);
}

TEST_F(FileRecoverTest, AParseWithoutElementsReturnsMinusThree) {
  Initialize();
  EXPECT_EQ(Recover(Scenario("percent 100\n")), -3);
  EXPECT_NE(ReadLog(dir_ / "run.log").find("[ERROR] FileRecover - no data to recover detected."), std::string::npos);
  EXPECT_TRUE(RecoveredFiles().empty());
}

// FileRecover tells the account on the caller's thread: the totals, every file, and
// what the parse left out.
TEST_F(FileRecoverTest, TheAccountIsToldOnTheCallersThread) {
  testing_support::AccountEvents account;
  ASSERT_TRUE(account.Listen(host_));
  Initialize();
  ASSERT_EQ(Recover(Scenario(std::string(kTwoFolders) +
                             "problem where=\"C:/Docs/old\" reason=\"the folder cannot be read\"\n"
                             "save name=\"b.txt\" result=2 size=20\n")),
            0);
  const auto all = account.All();
  ASSERT_EQ(all.size(), 6u);
  for (const auto& e : all) EXPECT_EQ(e.thread, std::this_thread::get_id());
  EXPECT_EQ(all.back().kind, abi::kAccountEnded);
  EXPECT_EQ(all.back().status, abi::kEndedFinished);
  EXPECT_EQ(all[0].kind, abi::kAccountProblem);
  EXPECT_EQ(all[0].source, u"C:/Docs/old");
  EXPECT_EQ(all[1].kind, abi::kAccountTotals);
  EXPECT_EQ(all[1].count, 3u);
  EXPECT_EQ(all[1].size, 600u);
  const auto files = account.OfKind(abi::kAccountFile);
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(account.Find(files, u"C/Docs/b.txt")->status, abi::kAccountPartial);
  EXPECT_EQ(account.Find(files, u"C/Pics/c.jpg")->status, abi::kAccountRecovered);
  EXPECT_EQ(fs::file_size(account.Find(files, u"C/Docs/b.txt")->output), 20u);
}

// Without a host callback the path-length notice reaches nobody: the call fails as an
// output failure and the account says why.
TEST_F(FileRecoverTest, AnOutputPathTheSystemCannotTakeIsAnOutputFailure) {
  testing_support::AccountEvents account;
  ASSERT_TRUE(account.Listen(host_));
  Initialize();
  const std::u16string out = (dir_ / "out").u16string() + u"/" + std::u16string(5000, u'x');
  const std::u16string argument = Scenario(kTwoFolders).u16string() + u'\u0001';
  EXPECT_EQ(fileRecover_(argument.c_str(), out.c_str(), ""), -20);
  EXPECT_TRUE(RecoveredFiles().empty());
  const auto folders = account.OfKind(abi::kAccountFolder);
  ASSERT_EQ(folders.size(), 1u);
  EXPECT_TRUE(folders[0].reason.starts_with(u"the output path is too long for this system: "));
  EXPECT_NE(ReadLog(dir_ / "run.log").find("FileRecover - Unable to write files. Exit."), std::string::npos);
}

// An output folder that cannot be written into is an output failure with its reason
// told, whether the user may not write there or it is missing.
TEST_F(FileRecoverTest, AnOutputFolderThatCannotBeWrittenIsAnOutputFailure) {
  struct Case {
    const char* name;
    bool readOnly;  // else missing
    const char16_t* reasonStart;
    const char16_t* reasonEnd;
  };
  for (const Case& c : {Case{"read-only", true, u"cannot write into ", u": permission denied"},
                        Case{"missing", false, u"cannot make the folder ", u""}}) {
    SCOPED_TRACE(c.name);
    const fs::path out = dir_ / c.name;
    if (c.readOnly) {
      fs::create_directories(out);
      fs::permissions(out, fs::perms::owner_read | fs::perms::owner_exec);
      if (std::ofstream(out / "probe")) {
        fs::remove(out / "probe");
        fs::permissions(out, fs::perms::owner_all);
        std::printf("skipped: this user writes into read-only folders\n");
        continue;
      }
    }
    testing_support::AccountEvents account;
    ASSERT_TRUE(account.Listen(host_));
    Initialize();
    const std::u16string argument = Scenario(kTwoFolders).u16string() + u'\u0001';
    EXPECT_EQ(fileRecover_(argument.c_str(), out.u16string().c_str(), ""), -20);
    if (c.readOnly) fs::permissions(out, fs::perms::owner_all);
    const auto folders = account.OfKind(abi::kAccountFolder);
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_TRUE(folders[0].reason.starts_with(c.reasonStart)) << WString(folders[0].reason).ToUtf8();
    EXPECT_TRUE(folders[0].reason.ends_with(c.reasonEnd)) << WString(folders[0].reason).ToUtf8();
    EXPECT_TRUE(account.OfKind(abi::kAccountFile).empty());
  }
}

TEST_F(FileRecoverTest, AFailedWriteReturnsMinusTwentyAndKeepsEarlierFiles) {
  testing_support::AccountEvents account;
  ASSERT_TRUE(account.Listen(host_));
  Initialize();
  EXPECT_EQ(Recover(Scenario(std::string(kTwoFolders) + "save name=\"a.txt\" result=-5\n")), -20);
  // The account's last file is why the recovery stopped, and its end says it failed.
  const auto all = account.All();
  ASSERT_GE(all.size(), 2u);
  EXPECT_EQ(all.back().kind, abi::kAccountEnded);
  EXPECT_EQ(all.back().status, abi::kEndedFailed);
  const auto& failed = all[all.size() - 2];
  EXPECT_EQ(failed.source, u"C/Docs/a.txt");
  EXPECT_EQ(failed.status, abi::kAccountNotRecovered);
  EXPECT_EQ(failed.saveResult, -5);
  EXPECT_TRUE(failed.reason.starts_with(u"cannot write into ")) << WString(failed.reason).ToUtf8();
  const std::string log = ReadLog(dir_ / "run.log");
  EXPECT_NE(log.find("FileRecover - Unable to write files. Exit."), std::string::npos);
  // Every file saved before the failing one is still there.
  const std::string marker = "Start recovering the file -> ";
  const size_t failing = log.find(marker + "a.txt");
  ASSERT_NE(failing, std::string::npos);
  size_t earlier = 0;
  for (const fs::path& file : RecoveredFiles()) {
    EXPECT_NE(file.filename(), "a.txt");
    const size_t at = log.find(marker + file.filename().string());
    ASSERT_NE(at, std::string::npos);
    EXPECT_LT(at, failing);
    ++earlier;
  }
  EXPECT_GT(earlier, 0u);
}

TEST_F(FileRecoverTest, TheBreakByteCancelsTheWriting) {
  uint8_t breakByte = 0;
  Initialize();
  host_.SetBreakFlag(&breakByte);
  // The break comes while b.txt's save waits for it, however slow the parse before was.
  std::thread breaker([&] {
    for (int i = 0; i < 6000 && !HasRecovered("b.txt"); ++i) std::this_thread::sleep_for(10ms);
    __atomic_store_n(&breakByte, 1, __ATOMIC_RELAXED);
  });
  const int32_t result = Recover(Scenario(std::string(kTwoFolders) + "save name=\"b.txt\" wait-cancel=1\n"));
  breaker.join();
  EXPECT_EQ(result, -1000);
  EXPECT_NE(ReadLog(dir_ / "run.log").find("FileRecover - Canceled by user. Exit."), std::string::npos);
  EXPECT_FALSE(RecoveredFiles().empty());  // a.txt and b.txt were written before
}

// A break while the engine parses ends the call as cancelled, whether or not the parse
// had found data yet (the parse itself raises the cancellation), and nothing is written.
TEST_F(FileRecoverTest, TheBreakByteStopsTheParse) {
  const struct {
    const char* name;
    std::string scenario;
    int32_t result;
  } cases[] = {
      {"data found", "element type=1 id=1 name=\"C:\"\nelement type=4 id=2 parent=0 volume=1 size=10 name=\"a.txt\"\n"
                     "percent 10\nwait-cancel timeout=20000\npercent 100\n", -1000},
      {"no data", "percent 10\nwait-cancel timeout=20000\npercent 100\n", -1000},
  };
  Initialize();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    uint8_t breakByte = 0;
    host_.SetBreakFlag(&breakByte);
    // The break comes once the parse reports its first percent (after "Begin" 1), that is
    // while the engine waits for the cancel, however slow the start before it was.
    const size_t reportsBefore = host_.ProgressReports().size();
    std::thread breaker([&] {
      for (int i = 0; i < 6000; ++i) {
        const auto reports = host_.ProgressReports();
        if (reports.size() > reportsBefore && reports.back().percent > 1) break;
        std::this_thread::sleep_for(10ms);
      }
      __atomic_store_n(&breakByte, 1, __ATOMIC_RELAXED);
    });
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(Recover(Scenario(c.scenario)), c.result);
    breaker.join();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 15s);  // the engine's wait ended with the break
    EXPECT_TRUE(RecoveredFiles().empty());
  }
}

}  // namespace
}  // namespace salvor
