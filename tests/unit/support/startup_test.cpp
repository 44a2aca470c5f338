/*
 * Covers what happens around the opening of a log: the text of the machine and version blocks, the
 * build stamps, the loading of the common library, and the switch in InitUpdater that runs the
 * startup initializer. The block tests feed hand-made facts to pure line builders, while the
 * library tests load real modules from folders beside the executable and ask them what they were
 * given. The log handle, product code and startup initializer are process-wide, so the tests that
 * change them put them back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "log_test_support.h"
#include "platform/module.h"
#include "support/common_library.h"
#include "support/product_code.h"
#include "support/startup_blocks.h"
#include "support/xbrcmn.h"
#include "support/xglobal.h"

namespace salvor {
namespace {

std::vector<std::u16string> Texts(const std::vector<WString>& lines) {
  std::vector<std::u16string> texts;
  for (const WString& l : lines) texts.emplace_back(l.view());
  return texts;
}

TEST(StartupBlocks, MachineBlockLeavesOutWhatTheSystemCouldNotGive) {
  MachineFacts facts;
  // The third field is the weekday (5, a Friday) and the fourth the day, so these values print as
  // 29.12.2017 04:50:42.
  facts.localNow = os::SystemTime{2017, 12, 5, 29, 4, 50, 42, 0};
  facts.currentDirectory = WString(u"C:\\Work");
  facts.tempPath = WString(u"C:\\Temp\\");
  facts.brellickTmp = WString(u"C:\\T");
  facts.windowsVersion = WString(u"Professional Service Pack 1 (Build 7601)");
  const std::u16string rule(52, u'=');
  EXPECT_EQ(Texts(MachineInfoLines(facts, u"Dec 29 2017", u"04:50:42")),
            (std::vector<std::u16string>{u" ", rule, u"============== LOGGER MACHINE INFO =================", rule,
                                         u"__DATE__ [Dec 29 2017]", u"__TIME__ [04:50:42]",
                                         u"Today is [29.12.2017 04:50:42]", u"GetCurrentDirectory [C:\\Work]",
                                         u"GetTempPath [C:\\Temp\\]", u"%BRELLICKTMP% [C:\\T]",
                                         u"GetWindowsVersion [Professional Service Pack 1 (Build 7601)]", rule}));

  // Same facts without the variable but with the three values missing above. Indexes count from
  // the blank line at 0: the stamps are 4 and 5, the date 6, the current directory 7, so the
  // system directory lands on 8 and the computer name on 11.
  MachineFacts all = facts;
  all.brellickTmp.reset();
  all.systemDirectory = WString(u"C:\\windows\\system32");
  all.windowsDirectory = WString(u"C:\\windows");
  // Percent signs and braces in a machine's name must reach the line untouched, not be taken as a
  // format.
  all.computerName = WString(u"%s{HOST}");
  const auto lines = Texts(MachineInfoLines(all, u"Dec  1 2017", u"00:00:00"));
  EXPECT_EQ(lines[4], u"__DATE__ [Dec  1 2017]");
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](auto& l) { return l.find(u"BRELLICKTMP") != l.npos; }), 0);
  EXPECT_EQ(lines[8], u"GetSystemDirectory [C:\\windows\\system32]");
  EXPECT_EQ(lines[9], u"GetWindowsDirectory [C:\\windows]");
  EXPECT_EQ(lines[11], u"GetComputerName [%s{HOST}]");

  // The version block has no entries of its own, so its closing rule directly follows the rule
  // under the title.
  EXPECT_EQ(Texts(VersionInfoLines()),
            (std::vector<std::u16string>{rule, u"============== VERSION INFO ========================", rule, rule}));
}

TEST(StartupBlocks, BuildStampsHaveTheirFixedForms) {
  const std::string date = BuildDate().ToUtf8(), time = BuildTime().ToUtf8();
  // The day is padded with a space, not a zero: "Dec  1 2017" matches and "Dec 01 2017" does not.
  EXPECT_TRUE(std::regex_match(date, std::regex(R"([A-Z][a-z]{2} [ 1-3]\d \d{4})"))) << date;
  EXPECT_TRUE(std::regex_match(time, std::regex(R"(\d\d:\d\d:\d\d)"))) << time;
}

// The common library of a test folder beside the executable, and what its Initialize got.
struct CommonLibraryFolder {
  explicit CommonLibraryFolder(const char* folder) {
    // Ends in a separator because the library's file name is appended to it directly.
    directory = xBrcmn::Instance().directory() + WString::FromUtf8(folder) + u"\\";
  }
  // Tries the Windows and the Linux file name in turn and asks the first module that loads. The
  // failure values differ from each other and from the expected arguments: -2 means the module
  // lacks the query function, -3 that neither file could be loaded. The load made here is paired
  // with its own unload.
  int32_t LastInitializeArgument() const {
    for (std::u16string_view name : {u"brcmn.dll", u"libbrcmn.so"}) {
      if (os::ModuleHandle m = os::LoadModuleFromPath(std::u16string(directory.view()) + std::u16string(name))) {
        auto last = reinterpret_cast<int32_t(SALVOR_CDECL*)()>(os::FindSymbol(m, "LastInitializeArgument"));
        const int32_t value = last != nullptr ? last() : -2;
        os::UnloadModule(m);
        return value;
      }
    }
    return -3;
  }
  WString directory;
};

class CommonLibrary : public ::testing::Test {
 protected:
  // Runs before and after each test, so a handle or code left by one test can't satisfy the
  // expectations of the next.
  void SetUp() override {
    xGlobal::SetLogHandle(WString());
    SetProductCode(0);
  }
  void TearDown() override { SetUp(); }
};

TEST_F(CommonLibrary, SetsTheHandleAndInitializesWithTheEngineCodePlus256) {
  const CommonLibraryFolder library("support_common_library_fixture");
  // An empty answer from the probe leaves the engine code at 41, and Initialize gets 41 + 256 =
  // 297. Below, the probe answers 24, which gives 280.
  LoadCommonLibraryFrom(library.directory.view(), [] { return std::optional<int32_t>(); });
  EXPECT_EQ(xGlobal::LogHandle(), u"kqd");
  EXPECT_EQ(ProductCode(), 41);
  EXPECT_EQ(library.LastInitializeArgument(), 297);

  LoadCommonLibraryFrom(library.directory.view(), [] { return std::optional<int32_t>(24); });
  EXPECT_EQ(ProductCode(), 24);
  EXPECT_EQ(library.LastInitializeArgument(), 280);
}

TEST_F(CommonLibrary, NothingChangesWithoutTheLibraryOrItsInitialize) {
  bool asked = false;
  // The probe captures nothing, so it reaches the local flag through this static pointer, which
  // must be set before the probe can run.
  static bool* probeAsked;
  probeAsked = &asked;
  auto probe = [] {
    *probeAsked = true;
    return std::optional<int32_t>(24);
  };
  for (const char* folder : {"support_no_such_folder", "support_common_library_without_initialize"}) {
    LoadCommonLibraryFrom(CommonLibraryFolder(folder).directory.view(), probe);
    EXPECT_EQ(xGlobal::LogHandle(), u"") << folder;
    EXPECT_EQ(ProductCode(), 0) << folder;
  }
  // The probe is not even consulted when the library or its Initialize is absent.
  EXPECT_FALSE(asked);
}

int g_startupRuns = 0;
TEST(InitUpdaterStartupSwitch, RunsTheStartupInitializationOnlyWhenNonZero) {
  testing_support::ScratchDirectory scratch;
  xGlobal::SetStartupInitializer([] { ++g_startupRuns; });
  xGlobal::InitUpdater(scratch.file("a.log"), nullptr, nullptr, 0);
  EXPECT_EQ(g_startupRuns, 0);
  // The log is still open here; opening it again with a non-zero switch runs the initializer once.
  xGlobal::InitUpdater(scratch.file("a.log"), nullptr, nullptr, 1);
  EXPECT_EQ(g_startupRuns, 1);
  xGlobal::DeinitUpdater();
  // Replaces the counting initializer, which would otherwise stay installed for later tests in
  // this process.
  xGlobal::SetStartupInitializer(&LoadCommonLibrary);
}

}  // namespace
}  // namespace salvor
