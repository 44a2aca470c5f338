// Ctrl-C during a run (SIGTERM and SIGHUP alike). The first asks the run to stop, the
// command's own way, and the run ends as it does when cancelled. A second one, or the first when the run has not ended
// 5 s later (an engine busy inside a library call looks at no cancel byte), ends the
// process at once with status 130 and says so, naming the file that was being written:
// it may be incomplete. That is the newest file the run wrote below its output folder (a
// short, bounded look), else the one the last "Saving file" progress text named. The watch
// lasts until the process ends: closing the plug-in after
// a cancelled run can itself wait for an engine that does not stop. One run at a time
// per process.
#pragma once
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace salvor::cli {

inline constexpr std::chrono::seconds kStopGrace{5};

// What ended a run, as its summary and its exit status tell it: Ctrl-C (130), SIGTERM
// (143) and SIGHUP (129) alike ask the run to stop and keep what it wrote.
struct InterruptCause {
  const char* word;
  int exitStatus;
};

class InterruptEscalation {
 public:
  // `askToStop` runs in the signal handler (POSIX) or on a thread of the system (Windows):
  // it may only store to lock-free atomics. `outputFolder` is where the run writes (empty:
  // nowhere).
  InterruptEscalation(void (*askToStop)(), std::string outputFolder);
  ~InterruptEscalation();  // the run ended by itself: no file is being written any more
  InterruptEscalation(const InterruptEscalation&) = delete;
  InterruptEscalation& operator=(const InterruptEscalation&) = delete;

  // The first interrupt of the run (Ctrl-C when there was none).
  static InterruptCause Cause();

  // A progress or status text of the run; "Saving file: NAME... (P%)" names the file being
  // written from then on. Any thread; nothing happens without a run.
  static void NoteProgressText(std::string_view text);

  // Called on the watcher thread just before the process ends at once, with the file that
  // may be incomplete (empty when none was being written): where a report of the run, or
  // the run's working folder, is settled. The run's other threads are still running. A
  // hook may run after this object and the command have ended (while the process closes
  // the plug-in): it holds copies, not references.
  using ForcedEndHook = std::function<void(const std::string& possiblyIncomplete)>;
  void OnForcedEnd(ForcedEndHook hook);

  // The report's words for a run ended at once: what ended it, and the file that may be
  // incomplete.
  static std::string StoppedAtOnceWords(const std::string& possiblyIncomplete);

  // The name in a progress text, or empty when the text names no file being saved.
  static std::string FileBeingSaved(std::string_view progressText);
  // The newest regular file two or more folders below `folder` (recovered files lie in a
  // volume's folder of the dated folder; `folder` itself and the dated folder hold the
  // command's own files, the log and the report) last written at or after `since`; empty when
  // there is none. `*complete` tells whether the look ended before `deadline`.
  static std::filesystem::path NewestFileSince(const std::filesystem::path& folder,
                                               std::filesystem::file_time_type since,
                                               std::chrono::steady_clock::time_point deadline, bool* complete);
};

}  // namespace salvor::cli
