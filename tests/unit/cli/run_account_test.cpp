// The account of a run as events arrive: the tally, the report's rows with the SHA-256 of
// what lies on disk just after the event, and where the report goes at the end.
#include "run_account.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/process.h"
#include "platform/sha256.h"
#include "plugin_session.h"
#include "run_summary.h"

namespace salvor::cli {
namespace {

namespace fs = std::filesystem;

class Scratch {
 public:
  explicit Scratch(const std::string& what)
      : path_(fs::temp_directory_path() / ("salvor_cli_" + what + "_" + std::to_string(os::CurrentProcessId()))) {
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~Scratch() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

void WriteFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

struct Event {
  int32_t kind;
  int32_t status;
  std::u16string source, output, reason;
  uint64_t size = 0;
  uint32_t count = 0;
  bool deleted = false;

  abi::AccountEvent Raw() const {
    abi::AccountEvent e{};
    e.structSize = sizeof e;
    e.kind = kind;
    e.status = status;
    e.sourcePath = source.c_str();
    e.outputPath = output.c_str();
    e.reason = reason.c_str();
    e.size = size;
    e.count = count;
    e.deleted = deleted ? 1 : 0;
    return e;
  }
};

std::u16string On(const fs::path& path) { return path.u16string(); }

constexpr const char* kHelloDigest = "2cf24dba5fb0a30e26e83b2ac5b9e29e1b161e5c1fa7425e73043362938b9824";

// A run with one of everything: a file whole, one partial, two not recovered for one
// reason, a folder not made, a partition skipped, and a totals event that announced one
// file more than were told.
TEST(RunAccount, TalliesAndReportsEveryEventAsItArrives) {
  Scratch scratch("tally");
  const fs::path out = scratch.path() / "out";
  const fs::path dated = out / "Recovered img.dd 1-Dec-10 09.05.03";
  RunAccount account(out, true);
  std::string why;
  ASSERT_TRUE(account.Prepare(&why)) << why;

  WriteFile(dated / "C_" / "a,b.txt", "hello");
  WriteFile(dated / "C_" / "cut.bin", "half");
  const Event events[] = {
      {abi::kAccountTotals, abi::kAccountRecovered, u"", u"", u"", 9, 6},
      {abi::kAccountFile, abi::kAccountRecovered, u"C:/a,b.txt", On(dated / "C_" / "a,b.txt"), u"", 5},
      {abi::kAccountFile, abi::kAccountPartial, u"C:/cut.bin", On(dated / "C_" / "cut.bin"), u"the image ends inside it",
       8, 0, true},
      {abi::kAccountFile, abi::kAccountNotRecovered, u"C:/x\u001b[2J", u"", u"no space left on device", 1},
      // A character a Windows name cannot hold travels escaped: the report has the character.
      {abi::kAccountFile, abi::kAccountNotRecovered, u"C:/y\uF03F", u"", u"no space left on device", 1},
      {abi::kAccountFolder, abi::kAccountNotRecovered, u"C:/deep", On(dated / "C_" / "deep"), u"permission denied"},
      {abi::kAccountProblem, abi::kAccountSkipped, u"Partition 2", u"", u"cannot determine file system type"},
      {abi::kAccountProblem, abi::kAccountPartial, u"D", u"", u"the image ends 1.0 MiB before its end"},
      {abi::kAccountProblem, abi::kAccountRepaired, u"E", u"", u"boot sector unreadable; read through its copy"},
  };
  for (const Event& e : events) {
    const abi::AccountEvent raw = e.Raw();
    account.Take(raw);
  }
  // The file changes once the account has taken its event in: the report keeps what was
  // there then, and learns nothing from the output when it is finished.
  const AccountTally tally = account.Tally();
  WriteFile(dated / "C_" / "a,b.txt", "changed later");
  EXPECT_EQ(tally.recovered, 1u);
  EXPECT_EQ(tally.partial, 1u);
  EXPECT_EQ(tally.notRecovered, 2u);
  EXPECT_EQ(tally.foldersNotMade, 1u);
  EXPECT_EQ(tally.Unaccounted(), 2u);
  EXPECT_EQ(tally.notRecoveredReasons.at("no space left on device"), 2u);
  ASSERT_EQ(tally.skipped.size(), 1u);
  EXPECT_EQ(tally.skipped[0].first, "Partition 2");
  ASSERT_EQ(tally.cutShort.size(), 1u) << "a part read in part is no part left out";
  EXPECT_EQ(tally.cutShort[0].first, "D");
  ASSERT_EQ(tally.repaired.size(), 1u) << "a part read through its copy is no part left out";
  EXPECT_EQ(tally.repaired[0].first, "E");
  EXPECT_EQ(tally.outputFolder, dated);
  EXPECT_FALSE(tally.AllWhole());

  const auto report = account.FinishReport(&why);
  ASSERT_TRUE(report) << why;
  EXPECT_EQ(*report, dated / "salvor-report.csv");
  const std::string a = Utf8(On(dated / "C_" / "a,b.txt"));
  const std::string cut = Utf8(On(dated / "C_" / "cut.bin"));
  const std::string deep = Utf8(On(dated / "C_" / "deep"));
  EXPECT_EQ(ReadFile(*report),
            "kind,source_path,output_path,size,deleted,status,reason,sha256\r\n"
            "file,\"C:/a,b.txt\",\"" + a + "\",5,no,recovered,," + kHelloDigest + "\r\n"
            "file,C:/cut.bin," + cut + ",8,yes,partial,the image ends inside it,"
            "a11ae06469c63740d7b0ecf802f282a0d46e94f31a654dfcd3c0dc6dc277f904\r\n"
            "file,C:/x\x1b[2J,,1,no,not recovered,no space left on device,\r\n"
            "file,C:/y?,,1,no,not recovered,no space left on device,\r\n"
            "folder,C:/deep," + deep + ",0,no,not recovered,permission denied,\r\n"
            "source part,Partition 2,,0,no,skipped,cannot determine file system type,\r\n"
            "source part,D,,0,no,partial,the image ends 1.0 MiB before its end,\r\n"
            "source part,E,,0,no,repaired,boot sector unreadable; read through its copy,\r\n");
  // No working file is left in the output folder.
  size_t left = 0;
  for (const auto& entry : fs::directory_iterator(out)) left += entry.path() != dated;
  EXPECT_EQ(left, 0u);
}

std::string DigestOf(const std::string& bytes) {
  os::Sha256 hash;
  EXPECT_TRUE(hash.Update(bytes.data(), bytes.size()));
  const auto digest = hash.Finish();
  return digest ? os::HexDigest(*digest) : std::string();
}

// Two recovering threads tell far more files than the hashing thread may lag behind, and
// their rows fill the report many blocks over: every file gets its row and its own hash,
// each thread's rows stay in its order, and a file gone before it was read is counted.
TEST(RunAccount, EveryEventOfABusyRunGetsItsRowAndItsOwnHash) {
  Scratch scratch("busy");
  const fs::path dated = scratch.path() / "Recovered busy 1-Jan-20 00.00.00";
  RunAccount account(scratch.path(), true);
  std::string why;
  ASSERT_TRUE(account.Prepare(&why)) << why;
  constexpr int kPerThread = 1500;
  const auto content = [](char thread, int i) { return std::string(1 + i % 7, thread) + std::to_string(i); };
  const auto pathOf = [&](char thread, int i) { return dated / std::string(1, thread) / (std::to_string(i) + ".txt"); };
  for (char thread : {'a', 'b'})
    for (int i = 0; i < kPerThread; ++i) WriteFile(pathOf(thread, i), content(thread, i));
  const auto tell = [&](char thread) {
    for (int i = 0; i < kPerThread; ++i) {
      const Event e{abi::kAccountFile, abi::kAccountRecovered, u"C:/" + std::u16string(1, thread) + u"/f",
                    On(pathOf(thread, i)), u"", static_cast<uint64_t>(content(thread, i).size())};
      account.Take(e.Raw());
    }
  };
  std::thread other(tell, 'b');
  tell('a');
  other.join();
  const Event gone{abi::kAccountFile, abi::kAccountRecovered, u"C:/gone", On(dated / "gone.txt"), u"", 1};
  account.Take(gone.Raw());

  const AccountTally tally = account.Tally();
  EXPECT_EQ(tally.recovered, 2u * kPerThread + 1);
  EXPECT_EQ(tally.hashFailures, 1u);
  const auto report = account.FinishReport(&why);
  ASSERT_TRUE(report) << why;
  std::istringstream rows(ReadFile(*report));
  std::string row;
  std::getline(rows, row);  // the header
  int next[2] = {0, 0};
  size_t count = 0;
  while (std::getline(rows, row)) {
    ++count;
    if (row.find("C:/gone") != std::string::npos) {
      EXPECT_EQ(row, "file,C:/gone," + Utf8(On(dated / "gone.txt")) + ",1,no,recovered,,\r");
      continue;
    }
    const size_t at = row.find("C:/");
    ASSERT_NE(at, std::string::npos) << row;
    const char thread = row[at + 3];
    ASSERT_TRUE(thread == 'a' || thread == 'b') << row;
    const int i = next[thread - 'a']++;
    EXPECT_EQ(row, "file,C:/" + std::string(1, thread) + "/f," + Utf8(On(pathOf(thread, i))) + "," +
                       std::to_string(content(thread, i).size()) + ",no,recovered,," +
                       DigestOf(content(thread, i)) + "\r");
  }
  EXPECT_EQ(count, 2u * kPerThread + 1);
  EXPECT_EQ(next[0], kPerThread);
  EXPECT_EQ(next[1], kPerThread);
}

TEST(RunAccount, ReportNeverTakesTheNameOfARecoveredObject) {
  Scratch scratch("collide");
  const fs::path out = scratch.path() / "out";
  const fs::path dated = out / "Recovered x 1-Jan-20 00.00.00";
  RunAccount account(out, false);
  std::string why;
  ASSERT_TRUE(account.Prepare(&why)) << why;
  // A volume named like the report, and a file of the next name, recovered before the end.
  fs::create_directories(dated / "salvor-report.csv");
  WriteFile(dated / "salvor-report (2).csv", "recovered data");
  WriteFile(dated / "salvor-report.csv" / "f.txt", "x");
  const Event file{abi::kAccountFile, abi::kAccountRecovered, u"salvor-report.csv/f.txt",
                   On(dated / "salvor-report.csv" / "f.txt"), u"", 1};
  account.Take(file.Raw());
  const auto report = account.FinishReport(&why);
  ASSERT_TRUE(report) << why;
  EXPECT_EQ(*report, dated / "salvor-report (3).csv");
  EXPECT_EQ(ReadFile(dated / "salvor-report (2).csv"), "recovered data");
  EXPECT_TRUE(fs::is_directory(dated / "salvor-report.csv"));
  // --no-hash: the column stays, empty.
  EXPECT_NE(ReadFile(*report).find(",recovered,,\r\n"), std::string::npos) << ReadFile(*report);
}

// Nothing was written below a dated folder: the report goes into the one the totals name
// (the plug-in made it), else into OUTDIR.
TEST(RunAccount, RunThatWroteNothingReportsWhereTheTotalsSay) {
  for (const bool named : {true, false}) {
    SCOPED_TRACE(named ? "the totals name the dated folder" : "no folder named");
    Scratch scratch("nopath");
    const fs::path dated = scratch.path() / "Recovered img.dd 1-Dec-10 09.05.03";
    fs::create_directories(dated);
    RunAccount account(scratch.path(), true);
    std::string why;
    ASSERT_TRUE(account.Prepare(&why)) << why;
    const Event totals{abi::kAccountTotals, abi::kAccountRecovered, u"", named ? On(dated) : u"", u"", 0, 1};
    const Event lost{abi::kAccountFile, abi::kAccountNotRecovered, u"C:/a.txt", u"", u"its clusters are unreadable", 5};
    account.Take(totals.Raw());
    account.Take(lost.Raw());
    const auto report = account.FinishReport(&why);
    ASSERT_TRUE(report) << why;
    EXPECT_EQ(*report, (named ? dated : scratch.path()) / "salvor-report.csv");
    EXPECT_FALSE(account.Tally().AllWhole());
  }
}

TEST(RunAccount, OutputFolderThatCannotBeMadeIsSaidInWords) {
  Scratch scratch("blocked");
  WriteFile(scratch.path() / "file", "a file where the folder should be");
  struct Case {
    fs::path out;
    const char* reason;
  };
  for (const Case& c : {Case{scratch.path() / "file" / "out", ": a part of the path is not a folder"},
                        Case{scratch.path() / "file", ": a file has its name"}}) {
    RunAccount account(c.out, true);
    std::string why;
    EXPECT_FALSE(account.Prepare(&why));
    EXPECT_EQ(why.rfind("cannot make the output folder", 0), 0u) << why;
    EXPECT_TRUE(why.ends_with(c.reason)) << why;
  }
}

TEST(FolderBelow, TakesTheFirstComponentBelowTheOutputFolder) {
  const fs::path out = fs::temp_directory_path() / "o";
  const std::u16string below = (out / "Recovered a 1" / "C_" / "f.txt").u16string();
  EXPECT_EQ(FolderBelow(out, below), out / "Recovered a 1");
  EXPECT_EQ(FolderBelow(out / "", below), out / "Recovered a 1");
  EXPECT_EQ(FolderBelow(out, u"\\\\?\\" + below), out / "Recovered a 1");  // the long-path prefix of Windows calls
  EXPECT_EQ(FolderBelow(out, (out / "Recovered a 1").u16string()), out / "Recovered a 1");
  EXPECT_EQ(FolderBelow(out, out.u16string()), fs::path());
  EXPECT_EQ(FolderBelow(out, (out.parent_path() / "elsewhere" / "f").u16string()), fs::path());
  EXPECT_EQ(FolderBelow(out, (out / ".." / "o2" / "f").u16string()), fs::path());
}

}  // namespace
}  // namespace salvor::cli
