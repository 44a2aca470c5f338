// The first line and exit status a recovery ends with, for each way a run can end.
#include "run_summary.h"

#include <gtest/gtest.h>

#include <regex>

#include "exit_status.h"

namespace salvor::cli {
namespace {

// The baseline the other tallies are made from: as many files recovered as announced, so none is
// left unaccounted, and a test breaks one field at a time. The folder differs from the "/o" given
// to SummarizeRun, so the expected text shows which of the two was used.
AccountTally Whole(uint64_t files) {
  AccountTally t;
  t.heard = true;
  t.filesToRecover = files;
  t.recovered = files;
  t.outputFolder = "/out/Recovered s 1-Jan-20 00.00.00";
  return t;
}

TEST(RunSummary, FirstLineAndStatusForEachEnding) {
  // The counts must still add up to the total: 2 recovered and 1 partial make 3, so the summary
  // says "2 of 3" and has no line about unaccounted files.
  AccountTally partial = Whole(3);
  partial.recovered = 2;
  partial.partial = 1;
  partial.partialReasons["the image ends inside it"] = 1;
  // Shared by three endings. Finished lists both reasons; OutputFailed moves the last failure's
  // reason into the first line and does not list it again below; Cancelled only has its first line
  // checked.
  AccountTally lost = Whole(3);
  lost.recovered = 1;
  lost.notRecovered = 2;
  lost.notRecoveredReasons["no space left on device"] = 1;
  lost.lastFailureWhere = "/out/Recovered s 1-Jan-20 00.00.00/C_";
  lost.notRecoveredReasons["not enough free space in /out: 10.5 MiB needed, 0.4 MiB free"] = 1;
  lost.lastFailureReason = "not enough free space in /out: 10.5 MiB needed, 0.4 MiB free";
  // Both files are whole, yet the run counts as incomplete: the text reads "2 of 2" and the
  // skipped partition alone decides the status.
  AccountTally skipped = Whole(2);
  skipped.skipped.emplace_back("Partition 2", "cannot determine file system type");
  // A cut part alone leaves the run whole; beside a partial file it is said all the same.
  AccountTally cut = Whole(2);
  cut.cutShort.emplace_back("cut half", "the image ends 32.0 MiB before its end");
  AccountTally cutAndPartial = partial;
  cutAndPartial.cutShort = cut.cutShort;
  // So does a part read through its own copy; beside a skipped part the run is incomplete.
  AccountTally repaired = Whole(2);
  repaired.repaired.emplace_back("Partition 1 (EXT4)", "primary superblock unreadable; read through the copy in group 1");
  AccountTally repairedAndSkipped = skipped;
  repairedAndSkipped.repaired = repaired.repaired;
  // Announced 5, recovered 2, with no event for the rest: 5 - 2 = 3 files never accounted for.
  AccountTally unaccounted = Whole(2);
  unaccounted.filesToRecover = 5;
  AccountTally folder = Whole(1);
  folder.foldersNotMade = 1;
  folder.folderReasons["name too long"] = 1;
  // A run that started and found no files is complete. With no folder in the tally, the text falls
  // back to the "/o" passed in.
  AccountTally nothing;
  nothing.heard = true;
  nothing.filesToRecover = 0;
  // Failed hashes add a line but leave the status complete, as the files themselves were
  // recovered.
  AccountTally unhashed = Whole(2);
  unhashed.hashFailures = 2;
  // Nothing was heard from the run, so even a Finished ending gives the output failure status,
  // unlike the empty source above.
  const AccountTally notStarted;
  AccountTally refused;  // the dated folder could not be made
  refused.heard = true;
  refused.foldersNotMade = 1;
  refused.folderReasons["cannot write into /out/R: permission denied"] = 1;
  refused.lastFailureReason = "cannot write into /out/R: permission denied";
  // The failed folder is the last failure, so its reason goes into the first line. The pattern
  // ends right after it, so no "folder not made" line may repeat it.
  refused.lastFailureWasFolder = true;

  // An empty reportFailure stands for a report that was written. When it is set, the first line
  // still says "done" but the status becomes kOutputFailure.
  struct Case {
    const char* name;
    AccountTally tally;
    RunEnding ending;
    const char* reportFailure;
    int status;
    const char* text;  // a regular expression over the whole text
  };
  // In these patterns a dot does not match a line break, so ".*" stays within its line and the
  // lines after it must follow in the order given. Literal parentheses need escaping. A pattern
  // without a closing "$" lets more lines follow.
  const Case cases[] = {
      {"whole", Whole(3), RunEnding::Finished, "", kComplete,
       "done: recovered 3 files into /out/Recovered s 1-Jan-20 00.00.00\n"},
      {"empty source", nothing, RunEnding::Finished, "", kComplete, "done: recovered 0 files into /o\n"},
      {"partial", partial, RunEnding::Finished, "", kIncomplete,
       "incomplete: recovered 2 of 3 files whole into /out/.*\n  1 partial: the image ends inside it\n"},
      {"not recovered", lost, RunEnding::Finished, "", kIncomplete,
       "incomplete: recovered 1 of 3 files whole .*\n  1 not recovered: no space left on device\n"
       "  1 not recovered: not enough free space in /out: 10.5 MiB needed, 0.4 MiB free\n"},
      {"skipped", skipped, RunEnding::Finished, "", kIncomplete,
       "incomplete: recovered 2 of 2 files whole .*\n  skipped Partition 2: cannot determine file system type\n"},
      {"cut short", cut, RunEnding::Finished, "", kComplete,
       "done: recovered 2 files into .*\n  cut half is cut short: the image ends 32.0 MiB before its end\n$"},
      {"cut short and partial", cutAndPartial, RunEnding::Finished, "", kIncomplete,
       "incomplete: recovered 2 of 3 files whole .*\n  1 partial: the image ends inside it\n"
       "  cut half is cut short: the image ends 32.0 MiB before its end\n$"},
      {"repaired", repaired, RunEnding::Finished, "", kComplete,
       "done: recovered 2 files into .*\n  repaired Partition 1 \\(EXT4\\): primary superblock unreadable; read "
       "through the copy in group 1\n$"},
      {"repaired and skipped", repairedAndSkipped, RunEnding::Finished, "", kIncomplete,
       "incomplete: recovered 2 of 2 files whole .*\n  skipped Partition 2: cannot determine file system type\n"
       "  repaired Partition 1 \\(EXT4\\): primary superblock unreadable; read through the copy in group 1\n$"},
      {"unaccounted", unaccounted, RunEnding::Finished, "", kIncomplete,
       "incomplete: recovered 2 of 5 files whole .*\n  3 files to recover never accounted for"},
      {"unhashed", unhashed, RunEnding::Finished, "", kComplete,
       "done: recovered 2 files into .*\n  2 written files could not be read back for the report's SHA-256\n$"},
      {"folder", folder, RunEnding::Finished, "", kIncomplete, "incomplete: .*\n  1 folder not made: name too long\n"},
      {"stopped", lost, RunEnding::OutputFailed, "", kOutputFailure,
       "stopped: not enough free space in /out: 10.5 MiB needed, 0.4 MiB free\n"
       "  recovered 1 of 3 files whole before it stopped; what was written is kept\n"
       "  1 not recovered: no space left on device\n$"},
      {"stopped unexplained", nothing, RunEnding::OutputFailed, "", kOutputFailure,
       "stopped: cannot write into /o: the disk is full or read-only, or the folder is not open to this user\n"},
      {"cancelled", lost, RunEnding::Cancelled, "", kCancelled,
       "cancelled: recovered 1 of 3 files whole before Ctrl-C; what was written is kept\n"},
      {"not started", notStarted, RunEnding::Finished, "", kOutputFailure,
       "stopped: the recovery did not start: nothing was written \\(see the log\\)\n$"},
      {"output folder refused", refused, RunEnding::OutputFailed, "", kOutputFailure,
       "stopped: the recovery did not start: cannot write into /out/R: permission denied\n$"},
      {"no report", Whole(1), RunEnding::Finished, "no space left on device", kOutputFailure,
       "done: recovered 1 file into .*\n  no report: no space left on device\n"},
  };
  for (const Case& c : cases) {
    const RunOutcome outcome = SummarizeRun(c.tally, c.ending, "/o", c.reportFailure);
    EXPECT_EQ(outcome.exitStatus, c.status) << c.name;
    // The added "^" ties the pattern to the beginning; a search, unlike a full match, accepts text
    // after it.
    EXPECT_TRUE(std::regex_search(outcome.text, std::regex(std::string("^") + c.text))) << c.name << ":\n" << outcome.text;
  }
}

TEST(ExitStatus, HelpListsEveryStatusOnce) {
  const std::string help = ExitStatusHelp();
  for (const ExitStatusMeaning& row : kExitStatuses) {
    // The line break and indent before the number and the space after it keep a status such as 1
    // from being found inside 10 or in running text.
    const std::string line = "\n  " + std::to_string(row.status) + " ";
    const size_t at = help.find(line);
    // Stops here when the row is missing, because the next search starts from this position.
    // Starting one past it skips the row just found, so a hit there is a second one.
    ASSERT_NE(at, std::string::npos) << row.status;
    EXPECT_EQ(help.find(line, at + 1), std::string::npos) << row.status;
  }
}

}  // namespace
}  // namespace salvor::cli
