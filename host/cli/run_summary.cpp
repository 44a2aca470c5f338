/*
 * Turns the counts of a finished, stopped or cancelled recovery into the closing text and the exit
 * status. EndRecovery settles the report first, because whether that succeeded goes into the
 * summary and can change the status; it then hands the tally to SummarizeRun and prints the
 * result. SummarizeRun picks the first line from how the run ended, then appends the grouped
 * reasons and the account's own troubles below it.
 */
#include "run_summary.h"

#include <cstdio>

#include "exit_status.h"
#include "interrupt_escalation.h"
#include "plugin_session.h"
#include "progress_display.h"

namespace salvor::cli {
namespace {

constexpr const char* kNoReason = "(no reason given)";

// Appends one line per distinct reason, in the map's order, which is that of the reason texts. A
// count of 3 under an empty reason gives "  3 not recovered: (no reason given)".
void ReasonLines(const std::map<std::string, uint64_t>& reasons, const char* one, const char* many, std::string& out) {
  for (const auto& [reason, count] : reasons)
    out += "  " + Counted(count, one, many) + ": " + (reason.empty() ? kNoReason : reason) + "\n";
}

// The object that stopped the run is said in the first line already: one fewer below.
void WithoutOne(std::map<std::string, uint64_t>& reasons, const std::string& reason) {
  const auto found = reasons.find(reason);
  // An entry that reaches zero is erased, or the list would show a line with a count of 0. A
  // reason that is not in the map changes nothing.
  if (found != reasons.end() && --found->second == 0) reasons.erase(found);
}

}  // namespace

// The result is empty when nothing was skipped, cut short or repaired, so it can be appended
// without a check.
std::string SkippedLines(const AccountTally& tally) {
  std::string out;
  for (const auto& [where, why] : tally.skipped) out += "  skipped " + where + ": " + (why.empty() ? kNoReason : why) + "\n";
  for (const auto& [where, why] : tally.cutShort)
    out += "  " + where + " is cut short: " + (why.empty() ? kNoReason : why) + "\n";
  for (const auto& [where, why] : tally.repaired)
    out += "  repaired " + where + ": " + (why.empty() ? kNoReason : why) + "\n";
  return out;
}

std::string Counted(uint64_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

RunOutcome SummarizeRun(const AccountTally& tally, RunEnding ending, const std::string& outDir,
                        const std::string& reportFailure, const std::string& pluginWords,
                        const CancelledBy& cancelledBy) {
  const std::string into = tally.outputFolder.empty() ? outDir : Utf8(tally.outputFolder.u16string());
  // Files no event accounted for are part of the total, so a run that stopped early is measured
  // against what was announced: with 100 announced, 90 whole, 4 partial and 1 not recovered, 5 are
  // unaccounted for and the line says "90 of 100 files".
  const uint64_t total = tally.FilesTold() + tally.Unaccounted();
  const std::string ofTotal = std::to_string(tally.recovered) + " of " + Counted(total, "file", "files");
  // A run that ended without telling its totals never started writing.
  const bool started = tally.filesToRecover.has_value() || ending == RunEnding::Cancelled;
  bool stopLine = false;  // the first line names the last failure
  RunOutcome outcome{"", kComplete};
  if (!started) {
    // The account's own last failure comes before the plug-in's words, and the fixed text serves
    // only when both are empty.
    const std::string why = !tally.lastFailureReason.empty() ? tally.lastFailureReason
                            : !pluginWords.empty()          ? pluginWords
                                                            : "nothing was written (see the log)";
    outcome = {"stopped: the recovery did not start: " + why + "\n", kOutputFailure};
    stopLine = !tally.lastFailureReason.empty();
  } else if (ending == RunEnding::Cancelled) {
    outcome = {"cancelled: recovered " + ofTotal + " whole before " + cancelledBy.word + "; what was written is kept\n",
               cancelledBy.exitStatus};
  } else if (ending == RunEnding::OutputFailed) {
    // The plug-in's reason names the folder and the cause ("cannot write into /out:
    // permission denied", "not enough free space in /out: …").
    const std::string where = tally.lastFailureWhere.empty() ? into : tally.lastFailureWhere;
    const std::string why = !tally.lastFailureReason.empty()
                                ? tally.lastFailureReason
                                : "cannot write into " + where +
                                      ": the disk is full or read-only, or the folder is not open to this user";
    outcome = {"stopped: " + why + "\n  recovered " + ofTotal + " whole before it stopped; what was written is kept\n",
               kOutputFailure};
    // Only a reason taken from the tally has a counterpart in the lists below; after the fallback
    // wording nothing may be subtracted from them.
    stopLine = !tally.lastFailureReason.empty();
  } else if (tally.AllWhole()) {
    outcome = {"done: recovered " + Counted(tally.recovered, "file", "files") + " into " + into + "\n", kComplete};
  } else {
    outcome = {"incomplete: recovered " + ofTotal + " whole into " + into + "\n", kIncomplete};
  }
  // Copies, because the tally is const and one entry may have to go. If three files failed for the
  // reason in the first line, the list below shows 2; if only one did, its line disappears.
  std::map<std::string, uint64_t> notRecovered = tally.notRecoveredReasons, folders = tally.folderReasons;
  if (stopLine) {
    if (tally.lastFailureWasFolder) WithoutOne(folders, tally.lastFailureReason);
    else WithoutOne(notRecovered, tally.lastFailureReason);
  }
  std::string& out = outcome.text;
  if (tally.unreadFiles != 0)
    out += "  " + Counted(tally.unreadFiles, "file has", "files have") + " unread parts: " + HumanSize(tally.unreadBytes) +
           " in all (the report names them)\n";
  ReasonLines(tally.partialReasons, "partial", "partial", out);
  ReasonLines(notRecovered, "not recovered", "not recovered", out);
  ReasonLines(folders, "folder not made", "folders not made", out);
  out += SkippedLines(tally);
  // Told only for a run that ended by itself. One that was stopped or cancelled leaves files
  // untouched as a matter of course, and the "N of M" in its first line covers them.
  if (tally.Unaccounted() != 0 && ending == RunEnding::Finished)
    out += "  " + Counted(tally.Unaccounted(), "file", "files") + " to recover never accounted for (see the log)\n";
  if (tally.lostEvents != 0) out += "  " + Counted(tally.lostEvents, "event", "events") + " of the account lost\n";
  if (tally.hashFailures != 0)
    out += "  " + Counted(tally.hashFailures, "written file", "written files") +
           " could not be read back for the report's SHA-256\n";
  if (!reportFailure.empty()) {
    out += "  no report: " + reportFailure + "\n";
    // A missing report turns success or an incomplete recovery into an output failure, but a
    // cancelled run keeps the status of what cancelled it, 130 by default.
    if (outcome.exitStatus == kComplete || outcome.exitStatus == kIncomplete) outcome.exitStatus = kOutputFailure;
  }
  return outcome;
}

}  // namespace salvor::cli

namespace salvor::cli {

int EndRecovery(RunAccount& account, RunEnding ending, const std::string& outDir, const std::string& pluginWords) {
  std::string reportFailure;
  std::optional<std::filesystem::path> report;
  const InterruptCause cause = InterruptEscalation::Cause();
  // Filled in for every ending, but its word and status are used only when the ending is
  // Cancelled.
  const CancelledBy cancelledBy{cause.word, cause.exitStatus};
  // A recovery that never started writing has nothing to report; a cancelled one says so
  // in its last row.
  const std::string incomplete =
      ending == RunEnding::Cancelled ? "cancelled with " + cancelledBy.word + ": the objects after this row were not recovered" : "";
  // The announced total is the sign that writing began. Without it the report is discarded and
  // reportFailure stays empty, so the summary has no "no report" line.
  if (account.Tally().filesToRecover) report = account.FinishReport(&reportFailure, incomplete);
  else account.DiscardReport();
  // The tally is taken after the report is settled, and Tally waits for the outstanding hashes, so
  // files that could not be read back are already counted.
  const RunOutcome outcome = SummarizeRun(account.Tally(), ending, outDir, reportFailure, pluginWords, cancelledBy);
  std::fputs(outcome.text.c_str(), stdout);
  // The path follows the summary on standard output, and only when FinishReport gave one; a
  // failure has been told in the summary text instead.
  if (report) std::printf("report: %s\n", Utf8(report->u16string()).c_str());
  return outcome.exitStatus;
}

}  // namespace salvor::cli
