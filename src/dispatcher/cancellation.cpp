// Cancelling what runs and waits, closing within a time limit, and destruction.
#include <mutex>

#include "abi/query_types.h"
#include "dispatcher/dispetcher.h"
#include "dispatcher/host_callback.h"
#include "support/crash_handler.h"

namespace salvor {

void xDispetcher::CancelAll(sCancel cancel) {
  const bool full = cancel.IsFull();
  {
    std::lock_guard guard(queueLock_);
    std::lock_guard engines(engineLock_);
    for (xEngine* engine : engines_) {
      if (engine != nullptr && engine->freeFlag.load() == 0) engine->Cancel(cancel);
    }
    xEngine* main = mainEngine_.load();
    if (main != nullptr && main->freeFlag.load() == 0) main->Cancel(cancel);
  }
  if (!full) return;
  QueueFlagFinder running(abi::kRunning);
  QueueTypeFinder cancels(query_type::kCancel);
  QueueTypeFinder internalCancels(query_type::kCancelInternal);
  // The running work drains; a closing dispatcher stops waiting, since its time limit
  // takes over from here.
  while (stop_.load() == 0) {
    const uint32_t r = queue_.Count(running);
    if (r == 0 || r <= queue_.Count(cancels) + queue_.Count(internalCancels)) break;
    WaitOnLoopThread(mainLoopThread_.get(), mainLoopActive_, 1);
  }
  queue_.FreeAll();
  if (queue_.Count(internalCancels) != 0) queue_.MakeAllDone();
}

void xDispetcher::WaitOnLoopThread(os::Thread* thread, const std::atomic<bool>& active, uint32_t ms) {
  // A thread that has ended (or never started) is no reason to wait.
  if (thread != nullptr && active.load()) {
    if (thread->Id() == os::CurrentThreadId()) {
      os::SleepMs(ms);
    } else {
      (void)thread->Wait(ms);  // a pause of at most `ms`: the caller checks what it waits for
    }
  }
}

void xDispetcher::StopLoopThread(std::unique_ptr<os::Thread>& thread, std::atomic<bool>& active) {
  if (!thread || !active.load()) return;
  // `stop` is set: a loop that is not stuck leaves within one round.
  if (thread->Wait(kStopGraceMs)) return;
  if (thread->ForceStop(0xFFFFFFFFu) == os::Thread::StopResult::Abandoned) {
    abandoned_.store(true);
  } else {
    active.store(false);
  }
}

void xDispetcher::Close() {
  std::lock_guard closeGuard(closeLock_);
  if (closed_) return;
  closed_ = true;
  {
    std::lock_guard guard(queueLock_);
    closing_.store(1);
    SetHostCallback(nullptr);
    folderFilter_ = kClosingFilter;
    Post(query_type::kCancelInternal, nullptr);
  }
  int waits = 0;
  while (waits < kCloseWaits && !FastListEmpty()) {
    WaitOnLoopThread(deliveryThread_.get(), deliveryActive_, kCloseWaitMs);
    ++waits;
  }
  // Execution threads count too: an engine is freed below only once nothing runs on it.
  while (waits < kCloseWaits && !(queue_.IsEmpty() && ExecutionThreadsEnded())) {
    WaitOnLoopThread(mainLoopThread_.get(), mainLoopActive_, kCloseWaitMs);
    ++waits;
  }
  stop_.store(1);
  postedEvent_->Set();  // an idle main loop sees the stop now, not at its wait's end
  if (waits >= kCloseWaits) {
    // The loops go first, so none of them still releases a query taken off below.
    StopLoopThread(mainLoopThread_, mainLoopActive_);
    StopLoopThread(deliveryThread_, deliveryActive_);
    {
      std::lock_guard guard(queue_.OwnLock());
      queue_.TerminateAll();
      struct Keep final : IQueueWorker {
        std::vector<xBaseQuery*>* out = nullptr;
        void Apply(xBaseQuery** position) override { out->push_back(*position); }
      } keep;
      keep.out = &leftovers_;
      queue_.ForEach(keep);
      queue_.Clear();
    }
    StopExecutionThreads();
    {
      std::lock_guard guard(deliveryLock_);
      leftovers_.insert(leftovers_.end(), fastList_.begin(), fastList_.end());
      fastList_.clear();
    }
  }
  if (abandoned_.load()) {
    // What a running thread may touch stays alive. Loop threads run detached: one that
    // did end needs no reaping.
    return;
  }
  // The loops end before the engines go: a round still under way when the stop came may
  // hold an engine it took (and set it free again) or the main engine.
  // An endless wait returns only once the loop has ended.
  if (mainLoopThread_ && mainLoopActive_.load()) (void)mainLoopThread_->Wait(os::kInfinite);
  if (deliveryThread_ && deliveryActive_.load()) (void)deliveryThread_->Wait(os::kInfinite);
  {
    std::lock_guard guard(engineLock_);
    for (xEngine*& engine : engines_) {
      delete engine;
      engine = nullptr;
    }
  }
  {
    std::lock_guard guard(deliveryLock_);
    delete mainEngine_.exchange(nullptr);
  }
  delete factory_.exchange(nullptr);
}

xDispetcher::~xDispetcher() {
  idleEvent_.reset();
  gate_.reset();
  RestoreCrashHandler();
  if (hostRegistered_) os::SleepMs(kFarewellPauseMs);
  // What Close took off the queue or left to its threads and no thread holds any more.
  for (xBaseQuery* query : orphans_) query->Release();
  for (xBaseQuery* query : leftovers_) query->Release();
}

}  // namespace salvor
