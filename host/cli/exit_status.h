// The exit statuses of every salvor command, in one table: the constants the commands
// return and the text their --help and the README list.
#pragma once
#include <string>

namespace salvor::cli {

inline constexpr int kComplete = 0;        // everything asked for was done (a recovery: every object whole)
inline constexpr int kIncomplete = 1;      // a recovery ran to its end, but not every object was recovered whole
inline constexpr int kUsageError = 2;      // the command line was wrong
inline constexpr int kSourceFailure = 3;   // the source could not be opened or read, or holds nothing to recover
inline constexpr int kOutputFailure = 4;   // the output folder or the log could not be written
inline constexpr int kPluginError = 5;     // the plug-in or the parse engine could not be loaded or failed
inline constexpr int kCancelled = 130;     // Ctrl-C

struct ExitStatusMeaning {
  int status;
  const char* meaning;
};

inline constexpr ExitStatusMeaning kExitStatuses[] = {
    {kComplete, "done: a recovery recovered every object whole"},
    {kIncomplete, "a recovery ended, but some objects are partial or not recovered, or parts of the source "
                  "were skipped (the summary and the report say which)"},
    {kUsageError, "the command line is wrong, or OUTDIR lies on the source (without --allow-same-disk), or "
                  "'salvor log' was given a file that is no log"},
    {kSourceFailure, "the source does not exist, cannot be opened or read (no access, a pipe, a folder), is no "
                     "disk image the engine reads, or holds nothing to recover"},
    {kOutputFailure, "the output folder or the log cannot be written (no access, read-only, full)"},
    {kPluginError, "the plug-in or the parse engine cannot be loaded, or failed"},
    {kCancelled, "cancelled with Ctrl-C; what was written so far is kept"},
    {143, "the same, ended by SIGTERM (129: SIGHUP)"},
};

// "exit status:" and one line per status, for --help.
std::string ExitStatusHelp();

}  // namespace salvor::cli
