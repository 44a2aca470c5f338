/*
 * Crashes child processes on purpose and checks what their crash handler left behind. Each death
 * test runs its statement in a child, where the handler writes a short text or a minidump to one
 * report file, and the parent then reads that file. Parent and child must agree on the path before
 * the crash, which SetUp sees to in both. The last test calls the crash file functions directly,
 * without a crash.
 */
#include "platform/crash_hook.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/crash_io.h"
#include "platform/file.h"
#include "platform/module.h"
#include "platform/system.h"
#include "test_paths.h"

namespace salvor::os {
namespace {

// The crash report of the child process goes to this file, named by the parent through
// the environment (a re-executed child has another process id).
constexpr char16_t kReportVariable[] = u"SALVOR_PLATFORM_CRASH_REPORT";
// Filled in before the crash, so the handler can use the path without allocating or asking the
// environment.
char16_t reportPath[1024];

void PrepareReportPath() {
  // The first process finds the variable unset and chooses the path; a re-executed child inherits
  // it and keeps the same one.
  if (!GetEnv(kReportVariable)) {
    ASSERT_TRUE(SetEnv(kReportVariable, testing_paths::ScratchDirectory("crash") + u".txt"));
  }
  const std::u16string path = *GetEnv(kReportVariable);
  path.copy(reportPath, sizeof reportPath / sizeof reportPath[0] - 1);
  reportPath[path.size()] = u'\0';
}

// Writes the value in upper-case hex without leading zeros and moves out past it, adding no
// terminator. Digits come out lowest first and are then copied backwards: 0x1F is stored as F, 1
// and written as 1F. The do loop runs once even for 0, which gives "0".
void AppendHex(char*& out, uint64_t value) {
  char digits[17];
  int n = 0;
  do {
    digits[n++] = "0123456789ABCDEF"[value & 0xF];
    value >>= 4;
  } while (value != 0);
  while (n > 0) *out++ = digits[--n];
}

// Async-signal-safe: a fixed buffer and the crash file calls only.
void WriteReport(const CrashInfo& info) {
  // At most 45 characters are used: 5 and 7 for the labels, 16 for each number and 1 for the sign.
  // The sign is '+' when the crash address is known, so the tests can compare whole strings
  // without knowing that address.
  char text[128];
  char* out = text;
  for (const char* p = "code="; *p; ++p) *out++ = *p;
  AppendHex(out, info.code);
  for (const char* p = " fault="; *p; ++p) *out++ = *p;
  AppendHex(out, info.faultAddress);
  *out++ = info.address != 0 ? '+' : '-';
  const CrashFile file = CrashCreateFile(reportPath);
  if (file == kNoCrashFile) return;
  (void)CrashWriteFile(file, text, static_cast<size_t>(out - text));  // the test reads what it holds
  CrashCloseFile(file);
}

// Gives a marker text instead of failing, since a missing report is the expected outcome in one
// test.
std::string ReadReport() {
  Result<File> file = File::Open(reportPath, FileAccess::Read, FileCreation::OpenExisting);
  if (!file) return "<none>";
  char buffer[256];
  const Result<uint32_t> n = file->Read(buffer, sizeof buffer);
  if (!n) return "<unreadable>";
  return std::string(buffer, *n);
}

class CrashHookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // In this style the child runs the test binary again from its start, so SetUp runs in the
    // child as well, before the crash.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    PrepareReportPath();
    (void)RemoveFile(reportPath);  // none there is as good
  }
  void TearDown() override { (void)RemoveFile(reportPath); }  // a test may have made none
};

// The address is volatile so that the compiler cannot see the bad write and drop it. 0x10 comes
// back in the report as fault=10.
void WriteToABadAddress() {
  volatile uintptr_t bad = 0x10;
  *reinterpret_cast<volatile int*>(bad) = 1;
}

TEST_F(CrashHookTest, AccessViolationReachesTheHandlerAndEndsTheProcess) {
  EXPECT_DEATH(
      {
        InstallCrashHook(WriteReport);
        WriteToABadAddress();
      },
      "");
  // C0000005 is the Windows code for an access violation, and the test expects it on POSIX too.
  EXPECT_EQ(ReadReport(), "code=C0000005 fault=10+");
}

TEST_F(CrashHookTest, FatalErrorGoesThroughTheHook) {
  EXPECT_DEATH(
      {
        InstallCrashHook(WriteReport);
        RaiseFatalError(0xE0000001);
      },
      "");
  const std::string report = ReadReport();
  // POSIX ends through SIGABRT, Windows through an exception of the given code.
  EXPECT_TRUE(report == "code=40000015 fault=0+" || report == "code=E0000001 fault=0+") << report;
}

TEST_F(CrashHookTest, RemovedHookNoLongerRuns) {
  EXPECT_DEATH(
      {
        InstallCrashHook(WriteReport);
        RemoveCrashHook();
        WriteToABadAddress();
      },
      "");
  // The process still has to die of the write. SetUp has removed any earlier report, so one found
  // here would come from the removed handler.
  EXPECT_EQ(ReadReport(), "<none>");
}

// Windows only (the handler may do anything there): a minidump through DBGHELP.DLL.
void WriteDump(const CrashInfo& info) {
  ModuleHandle dbghelp = LoadModuleByName(u"DBGHELP.DLL");
  void* write = FindSymbol(dbghelp, "MiniDumpWriteDump");
  const CrashFile file = CrashCreateFile(reportPath);
  if (file == kNoCrashFile) return;
  const bool ok = CallMiniDumpWriteDump(write, file, 0x40, info);  // with indirectly referenced memory
  // Leaves a text that does not begin with the signature, so a failed dump fails the parent's
  // comparison.
  if (!ok) (void)CrashWriteFile(file, "failed", 6);  // the test reads what it holds
  CrashCloseFile(file);
}

TEST_F(CrashHookTest, MinidumpOfTheCrashOnWindows) {
  if (GetOsVersion().value_or(OsVersion{}).platformId == kPlatformIdPosix) {
    CrashInfo none{};
    EXPECT_FALSE(CallMiniDumpWriteDump(nullptr, kNoCrashFile, 0x40, none));
    GTEST_SKIP() << "no DBGHELP.DLL here";
  }
  EXPECT_DEATH(
      {
        InstallCrashHook(WriteDump);
        WriteToABadAddress();
      },
      "");
  const std::string dump = ReadReport();
  EXPECT_EQ(dump.substr(0, 4), "MDMP") << "a minidump's signature";
}

TEST(CrashIo, FilesDirectoriesAndLocalTime) {
  const std::u16string dir = testing_paths::ScratchDirectory("crashio");
  EXPECT_TRUE(CrashCreateDirectory(dir.c_str()));
  EXPECT_FALSE(CrashCreateDirectory(dir.c_str())) << "exists already";
  const std::u16string file = dir + u"\\excdesc.log";
  // The second text is the shorter one: had the old contents stayed, the size below would be 18
  // and not 6.
  for (const char* text : {"first, longer text", "second"}) {
    const CrashFile f = CrashCreateFile(file.c_str());
    ASSERT_NE(f, kNoCrashFile);
    EXPECT_TRUE(CrashWriteFile(f, text, std::char_traits<char>::length(text)));
    CrashCloseFile(f);
  }
  Result<File> check = File::Open(file, FileAccess::Read, FileCreation::OpenExisting);
  ASSERT_TRUE(check);
  EXPECT_EQ(check->Size().value_or(0), 6u) << "created anew each time";
  EXPECT_TRUE(check->Close());
  EXPECT_TRUE(RemoveFile(file));
  EXPECT_TRUE(RemoveDirectory(dir));

  const SystemTime crashNow = CrashLocalNow();
  const SystemTime now = LocalNow();
  FileTime a = 0, b = 0;
  ASSERT_TRUE(SystemTimeToFileTime(crashNow, &a));
  ASSERT_TRUE(SystemTimeToFileTime(now, &b));
  // Either reading may be the later one, so the difference is taken as signed. 50000000 steps of
  // 100 ns make 5 s.
  const int64_t diff = static_cast<int64_t>(b - a);
  EXPECT_LT(diff < 0 ? -diff : diff, 50000000) << "within 5 s of the local time";
}

}  // namespace
}  // namespace salvor::os
