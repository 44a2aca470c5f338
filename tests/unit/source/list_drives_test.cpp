// The drive listing through the scripted engine: records, the process-wide list, the
// "DrivesInfo" log, untrusted counts, a missing GetDrvList and a log that cannot open.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "scripted_engine_fixture.h"
#include "source/drive_list.h"

namespace salvor {
namespace {
using namespace testing_support;
namespace fs = std::filesystem;

// Records as a host provides them: initialised handles, here with a text that shows
// whether a record was touched.
class HostRecords {
 public:
  explicit HostRecords(size_t n) : records_(n) {
    for (DriveRecord& r : records_) {
      // 77 is none of the kinds the tests below expect (0, 1 and 2), so a record the listing has
      // written cannot pass for an untouched one.
      r.kind = 77;
      // Detach gives up the string's ownership, so from here the record holds the handle and the
      // destructor has to release it.
      r.name = WString(u"untouched").Detach();
      r.fileSystem = WString(u"untouched").Detach();
      r.size = WString(u"untouched").Detach();
    }
  }
  ~HostRecords() {
    for (DriveRecord& r : records_) {
      // Releases whatever handle the record holds by now, the initial text or the one the listing
      // put there.
      WString::ReleaseRaw(r.name);
      WString::ReleaseRaw(r.fileSystem);
      WString::ReleaseRaw(r.size);
    }
  }
  DriveRecord* data() { return records_.data(); }
  std::string Describe(size_t i) const {
    const DriveRecord& r = records_[i];
    return std::to_string(r.kind) + "|" + Utf16ToUtf8(r.name) + "|" + Utf16ToUtf8(r.fileSystem) + "|" +
           Utf16ToUtf8(r.size);
  }
  // All four fields have to keep their first values, so a change to any one of them counts as
  // touched.
  bool Untouched(size_t i) const { return Describe(i) == "77|untouched|untouched|untouched"; }

 private:
  std::vector<DriveRecord> records_;
};

// The fixture clears only the log file. The process-wide list and the plugin's table keep their
// contents between tests, so a test reads them after its own List call.
class ListDrivesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    logFile_ = fs::path(xGlobal::MakeSourceLogPath(u"DrivesInfo").view());
    // With an error code, a log that does not exist yet is no failure.
    std::error_code ec;
    fs::remove(logFile_, ec);
  }
  void TearDown() override {
    std::error_code ec;
    // One test puts a folder at this path; remove_all takes a file or a folder with its contents.
    fs::remove_all(logFile_, ec);
  }
  // Lists with an environment scenario of these lines.
  uint8_t List(const std::string& scenario, DriveRecord* records, const std::string& variant = "") {
    // The scenario is set before the engine loads and, being declared first, outlives it.
    EnvironmentScenario env(folder_.Write("env.txt", scenario));
    LoadedEngine engine(variant);
    EXPECT_NE(engine.handle(), nullptr);
    return ListDrives(records);
  }
  ScratchFolder folder_;
  fs::path logFile_;
};

TEST_F(ListDrivesTest, FillsOneRecordPerDriveAndLogsTheListingInItsOwnLog) {
  HostRecords records(kMaxDriveEntries);
  // Each drive covers a case of its own: a fraction is cut off, not rounded (1234567.9 gives 1 234
  // 567), a CDROM without a file system gets CDFS, "Network" is found inside a longer type, and a
  // negative size becomes 0. The drive without a letter gets N/A for file system and size although
  // the scenario gives both.
  const uint8_t result = List(
      "drive letter=C type=\"Fixed\" device=\"Disk 0\" fs=NTFS size=1234567.9\n"
      "drive letter=D type=\"CDROM\" size=0\n"
      "drive letter=E type=\"Remote Network\" size=1000\n"
      "drive letter=F type=\"cdrom\" fs=FAT32 size=7\n"
      "drive type=\"ABCDEFGHIJKLMNOPQRST\" fs=NTFS size=5\n"
      "drive letter=G type=\"Fixed\" size=-3\n",
      records.data());
  EXPECT_EQ(result, 1);
  const std::vector<std::string> expected = {
      "0|C|NTFS|1 234 567",
      "1|D|CDFS|0",
      "2|E|N/A|1 000",
      "0|F|FAT32|7",  // the search is case-sensitive
      "0|ABCDEFGHIJKLMNOP|N/A|N/A",  // no letter: the type text, read within its 16 bytes
      "0|G|N/A|0",
  };
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(records.Describe(i), expected[i]) << i;
  for (size_t i = expected.size(); i < kMaxDriveEntries; ++i) EXPECT_TRUE(records.Untouched(i)) << i;

  const DriveList& list = ProcessDriveList();
  EXPECT_EQ(list.count, 6);
  EXPECT_EQ(list.entries[0].letter, 'C');
  EXPECT_STREQ(list.entries[0].deviceText, "Disk 0");  // kept for the source set-up of a drive

  EXPECT_FALSE(xGlobal::IsLogOpen());  // closed at the end
  const std::vector<std::string> lines = LogLinesOf(logFile_);
  EXPECT_TRUE(HasRun(lines, {"GetDrives function started", "DriveList function started", "DriveList function finished",
                             "Drives found -> 6", "Disk name -> C", "Disk FS -> NTFS", "Disk type -> Fixed",
                             "Disk size -> 1 234 567\n", "Disk name -> D", "Disk FS -> CDFS", "Disk type -> CDROM",
                             "Disk size -> 0\n"}))
      << Joined(lines);
  // The log shows the type cut to the same 16 characters as the record's name, though the scenario
  // gives 20.
  EXPECT_TRUE(HasRun(lines, {"Disk name -> ABCDEFGHIJKLMNOP", "Disk FS -> N/A", "Disk type -> ABCDEFGHIJKLMNOP",
                             "Disk size -> N/A\n"}))
      << Joined(lines);
  EXPECT_TRUE(HasRun(lines, {"Disk size -> 0\n", "GetDrives function finished", "Simple dll unloading",
                             "Simple dll unloaded"}))
      << Joined(lines);
}

TEST_F(ListDrivesTest, TheEnginesCountIsClampedToTheThirtyEntries) {
  std::string many;
  // Letters start over after Z, so entries 26 to 29 repeat A to D; a repeated letter still gets a
  // record of its own.
  for (int i = 0; i < 35; ++i) many += "drive letter=" + std::string(1, static_cast<char>('A' + i % 26)) + " size=1\n";
  const struct {
    std::string countLine;
    int32_t listed;
  } kCases[] = {{"drive-count 31\n", 30}, {"drive-count 2147483647\n", 30}, {"drive-count -3\n", 0}, {"", 30}};
  // The last case has no count line: 35 real drives are cut to 30 as well.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.countLine);
    // The extra record, at index 30, shows a write past the last permitted entry.
    HostRecords records(kMaxDriveEntries + 1);  // one more than the host must provide
    // Three cases expect the same "Drives found -> 30", so the previous case's log must not be
    // there to satisfy the check.
    fs::remove(logFile_);
    EXPECT_EQ(List(c.countLine + many, records.data()), 1);
    EXPECT_EQ(ProcessDriveList().count, c.listed);
    for (int32_t i = 0; i < c.listed; ++i) EXPECT_EQ(records.Describe(i), "0|" + std::string(1, static_cast<char>('A' + i % 26)) + "|N/A|1");
    for (size_t i = c.listed; i <= kMaxDriveEntries; ++i) EXPECT_TRUE(records.Untouched(i)) << i;
    EXPECT_TRUE(HasRun(LogLinesOf(logFile_), {"Drives found -> " + std::to_string(c.listed)}));
  }
}

TEST_F(ListDrivesTest, NoDrivesLeavesTheRecordsUntouched) {
  HostRecords records(kMaxDriveEntries);
  // The result is 1 even with nothing listed; it does not mean that a drive was found.
  EXPECT_EQ(List("", records.data()), 1);
  EXPECT_EQ(ProcessDriveList().count, 0);
  for (size_t i = 0; i < kMaxDriveEntries; ++i) EXPECT_TRUE(records.Untouched(i)) << i;
}

TEST_F(ListDrivesTest, AnEngineWithoutGetDrvListListsNothingAndOpensNoLog) {
  HostRecords records(kMaxDriveEntries);
  // Here the result is 0, which sets a missing function apart from an empty listing.
  EXPECT_EQ(List("drive letter=C\n", records.data(), "without-GetDrvList"), 0);
  EXPECT_TRUE(records.Untouched(0));
  EXPECT_FALSE(fs::exists(logFile_));
}

TEST_F(ListDrivesTest, ALogOpenBeforeIsClosedAndNotReopened) {
  ScratchLog before;
  HostRecords records(kMaxDriveEntries);
  // List loads the engine before it calls ListDrives, so the load is still written to the earlier
  // log, which the listing then closes.
  EXPECT_EQ(List("drive letter=C\n", records.data()), 1);
  EXPECT_FALSE(xGlobal::IsLogOpen());
  xGlobal::Write(u"a line after the listing");
  const std::vector<std::string> lines = before.Close();
  EXPECT_FALSE(HasRun(lines, {"a line after the listing"})) << Joined(lines);
  EXPECT_TRUE(HasRun(lines, {"KQX dll was chosen"})) << Joined(lines);  // the load went to the open log
}

TEST_F(ListDrivesTest, ALogThatCannotOpenEndsTheListingWithoutEscaping) {
  fs::create_directories(logFile_);  // a folder where the log file should be
  HostRecords records(kMaxDriveEntries);
  // The result is 1 as after a full listing, so only the untouched record shows that nothing was
  // listed.
  EXPECT_EQ(List("drive letter=C\n", records.data()), 1);
  EXPECT_TRUE(records.Untouched(0));
  EXPECT_FALSE(xGlobal::IsLogOpen());
}

TEST_F(ListDrivesTest, ThePluginsOwnTableStartsEmptyAndIsFilledInPlace) {
  DriveRecord* table = PluginDriveTable();
  // Each call has to return the same table, since the records are read below through the pointer
  // taken before the listing.
  ASSERT_EQ(table, PluginDriveTable());
  EXPECT_EQ(List("drive letter=Z type=\"Network\" fs=SMB size=2048\n", table), 1);
  EXPECT_EQ(table[0].kind, kDriveNetwork);
  EXPECT_EQ(Utf16ToUtf8(table[0].name), "Z");
  EXPECT_EQ(Utf16ToUtf8(table[0].fileSystem), "SMB");
  EXPECT_EQ(Utf16ToUtf8(table[0].size), "2 048");
  // One drive was listed, so the second and the last entry still show the state the table started
  // with.
  EXPECT_EQ(table[1].kind, kDriveOrdinary);
  EXPECT_EQ(std::u16string_view(table[kMaxDriveEntries - 1].name), u"");
}

}  // namespace
}  // namespace salvor
