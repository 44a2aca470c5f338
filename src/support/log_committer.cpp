#include "support/log_committer.h"

#include <atomic>

#include "platform/sync.h"

namespace salvor {
namespace {

std::atomic<LogCommitWatch> g_watch{nullptr};

void Tell(LogCommitEvent event, LogCommitClock::time_point at) {
  if (const LogCommitWatch watch = g_watch.load(std::memory_order_relaxed)) watch(event, at);
}

}  // namespace

LogCommitWatch SetLogCommitWatch(LogCommitWatch watch) { return g_watch.exchange(watch); }

LogCommitter::LogCommitter(std::shared_ptr<LogFile> file) : file_(std::move(file)) {
  thread_ = os::Thread::CreateSuspended([this] { Run(); });
  // Without a thread that runs, every request commits at once.
  if (thread_ && !thread_->Resume()) thread_.reset();
}

LogCommitter::~LogCommitter() { Close(); }

void LogCommitter::Request() {
  if (!thread_) {
    // Without a thread of its own the log commits as it always did: at once.
    CommitNow();
    return;
  }
  bool wake = false;
  {
    std::lock_guard hold(mutex_);
    if (stopping_) return;  // the closing commit covers it
    requested_ = true;
    // A committer that is committing or waiting out the spacing looks at the request when
    // it is done: waking it costs the writer a system call and a switch of threads.
    wake = idle_;
    Tell(LogCommitEvent::Request, LogCommitClock::now());
  }
  if (wake) changed_.notify_one();
}

void LogCommitter::CommitNow() {
  {
    std::lock_guard hold(mutex_);
    // The commit takes every line written so far: earlier requests are met by it.
    requested_ = false;
    lastStart_ = LogCommitClock::now();
    started_ = true;
    Tell(LogCommitEvent::ImmediateStart, lastStart_);
  }
  file_->Flush();
  Tell(LogCommitEvent::ImmediateEnd, LogCommitClock::now());
}

void LogCommitter::Close() {
  if (closed_) return;
  closed_ = true;
  if (thread_) {
    {
      std::lock_guard hold(mutex_);
      stopping_ = true;
    }
    changed_.notify_one();
    (void)thread_->Wait(os::kInfinite);  // returns only once the thread has ended
    thread_.reset();
  }
  CommitNow();
}

void LogCommitter::Run() {
  std::unique_lock hold(mutex_);
  for (;;) {
    idle_ = true;
    changed_.wait(hold, [this] { return requested_ || stopping_; });
    idle_ = false;
    if (stopping_) return;
    const LogCommitClock::time_point now = LogCommitClock::now();
    if (started_ && now < lastStart_ + kSpacing) {
      // Requests that come meanwhile join this one.
      changed_.wait_until(hold, lastStart_ + kSpacing, [this] { return stopping_; });
      continue;
    }
    requested_ = false;
    lastStart_ = now;
    started_ = true;
    Tell(LogCommitEvent::BackgroundStart, now);
    hold.unlock();
    file_->Flush();  // a failed commit is no failure of the work being logged
    hold.lock();
    Tell(LogCommitEvent::BackgroundEnd, LogCommitClock::now());
  }
}

}  // namespace salvor
