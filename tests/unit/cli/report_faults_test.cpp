// The report through every failure point of its file: the n-th open, write, flush or
// close fails (a full disk, an I/O error), for n = 1, 2 … until a run makes fewer such
// calls. A report placed is whole; one that is not is said, in the summary too, and no
// part of it takes the report's name.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "abi/recovery_account.h"
#include "exit_status.h"
#include "platform/fault_injection.h"
#include "platform/process.h"
#include "plugin_session.h"
#include "run_account.h"
#include "run_summary.h"

namespace salvor::cli {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps line endings as they are on disk, so two reports compare byte for byte. A file
// that cannot be opened reads as empty text.
std::string ReportText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Rows enough for several of the report's blocks.
constexpr int kFiles = 1500;

// When Prepare fails, the report stays empty and the tally keeps its defaults; the reason then
// comes from Prepare, otherwise from FinishReport.
struct Outcome {
  bool prepared = false;
  std::optional<fs::path> report;
  std::string why;
  AccountTally tally;
};

// Plays one whole run: Prepare, the totals, one event per file, then FinishReport. The input is
// the same on every call, so a run without a fault must reproduce the reference text exactly.
Outcome Report(const fs::path& out) {
  Outcome o;
  RunAccount account(out, false);
  o.prepared = account.Prepare(&o.why);
  if (!o.prepared) return o;
  const fs::path dated = out / "Recovered img.dd 1-Dec-10 09.05.03";
  abi::AccountEvent e{};
  e.structSize = sizeof e;
  e.kind = abi::kAccountTotals;
  e.count = kFiles;
  e.sourcePath = e.outputPath = e.reason = u"";
  account.Take(e);
  for (int i = 0; i < kFiles; ++i) {
    const std::u16string source = u"C:/folder/" + fs::path(std::to_string(i)).u16string() + u".txt";
    const std::u16string output = (dated / "C" / "folder" / (std::to_string(i) + ".txt")).u16string();
    e.kind = abi::kAccountFile;
    e.status = abi::kAccountRecovered;
    // Both pointers borrow from strings of this iteration, so they are valid only until it ends;
    // the next iteration sets them again before its Take.
    e.sourcePath = source.c_str();
    e.outputPath = output.c_str();
    e.size = static_cast<uint64_t>(i);
    account.Take(e);
  }
  fs::create_directories(dated);  // as the recovery made it
  o.report = account.FinishReport(&o.why);
  o.tally = account.Tally();
  return o;
}

TEST(ReportFaults, AReportIsWholeOrSaidAtEveryFailurePoint) {
  const fs::path scratch = fs::temp_directory_path() / ("salvor_cli_report_faults_" + std::to_string(os::CurrentProcessId()));
  const fs::path out = scratch / "out";
  fs::remove_all(scratch);
  // The reference run comes before any fault is armed.
  const Outcome whole = Report(out);
  ASSERT_TRUE(whole.report) << whole.why;
  const std::string expected = ReportText(*whole.report);
  // That is 196608 bytes, so the 1500 rows must average more than 131 bytes each.
  ASSERT_GT(expected.size(), 3u * 64 * 1024) << "several blocks";

  const struct {
    const char* name;
    os::FileCall call;
  } calls[] = {{"open", os::FileCall::Open}, {"write", os::FileCall::Write}, {"flush", os::FileCall::Flush},
               {"close", os::FileCall::Close}};
  for (const auto& c : calls) {
    for (const os::InjectedError error : {os::InjectedError::NoSpace, os::InjectedError::IoError}) {
      // Declared outside the loop because the check after it needs the final value. With three
      // writes in a run, n = 1 to 3 strike and n = 4 completes.
      uint32_t n = 1;
      for (;; ++n) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(static_cast<int>(error)) + " n=" + std::to_string(n));
        // A report left by the previous run would make the check for a placed file meaningless.
        fs::remove_all(scratch);
        os::FailNthCall(c.call, n, error);
        const Outcome o = Report(out);
        // Asked before the faults are cleared, since clearing comes next and the answer decides
        // which expectations apply.
        const bool struck = os::InjectedFaultFired(c.call);
        os::ClearInjectedFaults();
        const fs::path placed = out / "Recovered img.dd 1-Dec-10 09.05.03" / "salvor-report.csv";
        if (!struck) {
          ASSERT_TRUE(o.report) << o.why;
          EXPECT_EQ(ReportText(*o.report), expected);
          break;
        }
        // A fault during Prepare ends the run before any event is taken. The output folder must
        // exist by then, because is_empty throws on a missing path.
        if (!o.prepared) {
          EXPECT_EQ(o.why.rfind("cannot write into ", 0), 0u) << o.why;
          EXPECT_TRUE(fs::is_empty(out)) << "nothing left behind";
          continue;
        }
        ASSERT_FALSE(o.report) << "a fault that struck is seen";
        EXPECT_FALSE(fs::exists(placed)) << "no part takes the report's name";
        EXPECT_NE(o.why.find("could not be written"), std::string::npos) << o.why;
        // The reason goes through the summary as well, which must repeat it word for word and turn
        // an otherwise finished run into an output failure.
        const RunOutcome summary = SummarizeRun(o.tally, RunEnding::Finished, Utf8(out.u16string()), o.why);
        EXPECT_NE(summary.text.find("no report: " + o.why), std::string::npos) << summary.text;
        EXPECT_EQ(summary.exitStatus, kOutputFailure);
        ASSERT_LT(n, 100u) << "the report never ends its calls";
      }
      // Ending at n = 1 would mean that no fault ever struck, and the loop would have proved
      // nothing about this kind of call.
      EXPECT_GT(n, 1u) << "the report makes such calls";
    }
  }
  fs::remove_all(scratch);
}

}  // namespace
}  // namespace salvor::cli
