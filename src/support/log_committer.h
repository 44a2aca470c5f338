// Commits the log's file to disk off the writing threads. Every line has already reached the
// system at its own write call; a commit only forces it onto the disk. Requests that arrive
// while the last commit is under 50 ms old wait and are merged into one commit, so a burst of
// lines costs the disk a few journal commits instead of one per twentieth line.
#pragma once
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "platform/thread.h"
#include "support/log_file.h"

namespace salvor {

// What a test sees of the commits, with the committer's own clock readings: the spacing
// of commits is decided on these same readings.
enum class LogCommitEvent {
  Request,             // a commit was asked for
  BackgroundStart,     // the committer's thread begins a commit
  BackgroundEnd,
  ImmediateStart,      // a caller commits and waits for it
  ImmediateEnd,
};
using LogCommitClock = std::chrono::steady_clock;
using LogCommitWatch = void (*)(LogCommitEvent event, LogCommitClock::time_point at);
// Returns the previous watch; null stops watching.
LogCommitWatch SetLogCommitWatch(LogCommitWatch watch);

class LogCommitter {
 public:
  static constexpr std::chrono::milliseconds kSpacing{50};

  explicit LogCommitter(std::shared_ptr<LogFile> file);
  ~LogCommitter();  // Close()
  LogCommitter(const LogCommitter&) = delete;
  LogCommitter& operator=(const LogCommitter&) = delete;

  // Asks for a commit and returns at once; the committer's thread carries it out.
  void Request();
  // Commits on the caller's thread and returns when the file is on disk; covers every
  // request made before it.
  void CommitNow();
  // Ends the committer's thread (a commit under way finishes first), then commits at once;
  // once only.
  void Close();

 private:
  void Run();

  std::shared_ptr<LogFile> file_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool requested_ = false;
  bool stopping_ = false;
  bool idle_ = false;  // the committer's thread waits for a request, not for the spacing
  bool started_ = false;  // lastStart_ holds a commit's start
  bool closed_ = false;
  LogCommitClock::time_point lastStart_;
  std::unique_ptr<os::Thread> thread_;
};

}  // namespace salvor
