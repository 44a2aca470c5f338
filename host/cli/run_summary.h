// The words a recovery ends with and its exit status, from the account of the run: the
// first line says how it ended and how many files were recovered whole, the lines below
// say what was not, grouped by reason.
#pragma once
#include <string>

#include "run_account.h"

namespace salvor::cli {

enum class RunEnding { Finished, OutputFailed, Cancelled };

struct RunOutcome {
  std::string text;  // lines, each ending in a line feed
  int exitStatus;
};

// `outDir` is the folder the user named (shown when the account named no dated folder);
// `reportFailure` says why the report could not be written, or is empty. A run that ended
// without telling its totals never started writing: `pluginWords` are what the plug-in
// said instead, if it said anything.
// `cancelledBy` names what cancelled a run that was ("Ctrl-C", "SIGTERM") and its exit
// status.
struct CancelledBy {
  std::string word = "Ctrl-C";
  int exitStatus = 130;
};
RunOutcome SummarizeRun(const AccountTally& tally, RunEnding ending, const std::string& outDir,
                        const std::string& reportFailure, const std::string& pluginWords = {},
                        const CancelledBy& cancelledBy = {});

// "  skipped WHERE: WHY" for each part of the source the parse left out, and "  WHERE is
// cut short: WHY" for each it read only as far as the image goes.
std::string SkippedLines(const AccountTally& tally);

// "1 file", "2 files".
std::string Counted(uint64_t count, const char* one, const char* many);

}  // namespace salvor::cli

namespace salvor::cli {

// The end of a recovery that ran: the report moved into place, the summary and the
// report's path printed. Returns the exit status.
int EndRecovery(RunAccount& account, RunEnding ending, const std::string& outDir, const std::string& pluginWords = {});

}  // namespace salvor::cli
