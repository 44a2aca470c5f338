// The main-loop thread and the operations of its round.
#include <mutex>

#include "abi/query_types.h"
#include "dispatcher/dispetcher.h"
#include "platform/clock.h"
#include "platform/system.h"
#include "queries/base_generate_query.h"
#include "records/s_notify.h"

namespace salvor {

void xDispetcher::MainLoop() {
  while (stop_.load() == 0) {
    if (memoryWatch_.load() != 0 && MemoryIsLow()) PostLowMemoryNotice();
    if (pendingControl_.load() != 0) {
      RunControl();
      continue;
    }
    DeliverAnswers();
    PurgeDone();
    ReleaseOrphans();
    ReapExecutionThreads();
    PostFollowUps();
    StartWaiting();
    RetryPostponed();
    CheckRunning();
    if (stop_.load() != 0) break;
    // Reset first: a post after this look at the queue still ends the wait.
    postedEvent_->Reset();
    if (queue_.IsEmpty()) (void)postedEvent_->Wait(kIdleWaitMs);  // woken by the next post
    os::SleepMs(kRoundPauseMs);
  }
  mainLoopActive_.store(false);
}

// An unknown figure is no reason to warn.
bool xDispetcher::MemoryIsLow() { return os::AvailablePageFile().value_or(~0ull) < kLowMemoryBytes; }

void xDispetcher::PostLowMemoryNotice() {
  // Once per dispatcher: whoever clears the watch posts.
  if (memoryWatch_.exchange(0) == 0) return;
  const sNotify notice(WString(), 12, 1);
  Post(query_type::kNotify, &notice);
}

// The handlers of bad_alloc pass force, which skips the measurement; once the watch is cleared,
// neither path posts.
void xDispetcher::CheckMemory(bool force) {
  if (memoryWatch_.load() == 0) return;
  if (force || MemoryIsLow()) PostLowMemoryNotice();
}

void xDispetcher::DeliverAnswers() {
  std::lock_guard guard(queueLock_);
  for (int p = abi::kPriorityRequeued; p >= abi::kPriorityBackground; --p) {
    QueuePriorityFinder byPriority(static_cast<uint8_t>(p));
    QueueFlagFinder answered(abi::kAnswered, &byPriority);
    for (xBaseQuery* query : queue_.Select(answered)) {
      ++query->deliveries;
      query->SetState(abi::kDelivered);
      CallHost(query);
    }
  }
}

void xDispetcher::PurgeDone() {
  std::lock_guard guard(queueLock_);
  QueueFlagFinder done(abi::kDone);
  std::vector<QueueNode*> positions = queue_.SelectPositions(done);
  // Bounds one pass: of 70000 done queries, 65536 go now and 4464 are left for a later round.
  if (positions.size() > kPurgeLimit) positions.resize(kPurgeLimit);
  for (QueueNode* position : positions) {
    xBaseQuery* query = position->query;
    // Takes back the +1 from AddQuery; StartWaiting skips a priority whose count is 0.
    ShiftCount(query->priority, -1);
    queue_.Unlink(position);
    ReleaseOrKeep(query);
  }
}

void xDispetcher::ReleaseOrKeep(xBaseQuery* query) {
  // Release would do nothing while the thread is attached, and the query would be lost
  // for good: keep it until its thread has let go.
  if (query->thread.load() != nullptr) {
    orphans_.push_back(query);
  } else {
    query->Release();
  }
}

void xDispetcher::ReleaseOrphans() {
  std::lock_guard guard(queueLock_);
  std::erase_if(orphans_, [](xBaseQuery* query) {
    if (query->thread.load() != nullptr) return false;
    query->Release();
    return true;
  });
}

// Handles one query per round. The queue lock is dropped before Post, and the query turns
// kAnswered only after the follow-up was posted, so DeliverAnswers picks it up in a later round.
void xDispetcher::PostFollowUps() {
  xBaseQuery* query;
  {
    std::lock_guard guard(queueLock_);
    QueueFlagFinder generate(abi::kGenerate);
    query = queue_.FindFirst(generate);
  }
  if (query == nullptr) return;
  // Only the follow-up-posting classes carry a follow-up; any other is just answered.
  if (auto* generator = dynamic_cast<xBaseGenerateQuery*>(query)) {
    Post(static_cast<uint32_t>(generator->generateType), generator->generateRecord);
  }
  std::lock_guard guard(queueLock_);
  ++query->deliveries;
  query->SetState(abi::kAnswered);
}

void xDispetcher::RetryPostponed() {
  std::lock_guard guard(queueLock_);
  QueueFlagFinder postponed(abi::kPostponed);
  std::vector<xBaseQuery*> list = queue_.Select(postponed);
  if (list.empty()) return;
  const uint32_t now = os::TickCount();
  const uint32_t delay = retryDelay_.load();
  for (xBaseQuery* query : list) {
    // Unsigned subtraction survives the wrap of the tick counter: stamp 0xFFFFFF00 and now 0x1000
    // give 0x1100, which is 4352 and above the default delay of 4096.
    if (static_cast<uint32_t>(now - query->stamp.load()) > delay) {
      query->stamp.store(now);
      query->SetState(abi::kWaiting);
    }
  }
}

void xDispetcher::CheckRunning() {
  size_t running;
  {
    std::lock_guard guard(queueLock_);
    QueueFlagFinder runningFinder(abi::kRunning);
    std::vector<xBaseQuery*> list = queue_.Select(runningFinder);
    running = list.size();
    if (pendingControl_.load() == 0 && folderFilter_ != 0) {
      for (xBaseQuery* query : list) {
        // With filter 7, running queries of color 0 or 7 go on and one of color 9 is aborted; the
        // closing filter aborts them all.
        if (folderFilter_ == kClosingFilter || (query->color != 0 && query->color != folderFilter_)) query->Abort();
      }
    }
  }
  const int32_t maxRunning = maxRunning_.load();
  const size_t limit = static_cast<size_t>(maxRunning < 0 ? 0 : maxRunning);
  // idleFlag_ mirrors the event, so the event is touched only on a change. With a limit of 2, a
  // second running query resets it and a drop to one sets it again.
  if (running == limit && idleFlag_) {
    idleEvent_->Reset();
    idleFlag_ = false;
  } else if (running < limit && !idleFlag_) {
    idleEvent_->Set();
    idleFlag_ = true;
  }
}

bool xDispetcher::ColorPasses(xBaseQuery* query) {
  if (folderFilter_ == 0) return true;
  const uint8_t state = query->State();
  if (folderFilter_ == kClosingFilter && state != abi::kControlAnswered && state != abi::kControlOnly) return false;
  return query->color == 0 || query->color == folderFilter_;
}

void xDispetcher::StartWaiting() {
  std::lock_guard guard(queueLock_);
  if (initialised_.load() != 1 || pendingControl_.load() != 0) return;
  xEngine* held = AcquireEngine();
  int p = abi::kPriorityRequeued;
  size_t started = 0;
  size_t engineCount;
  {
    std::lock_guard engines(engineLock_);
    engineCount = engines_.size();
  }
  while (held != nullptr) {
    if (p < 0 || started >= engineCount) {
      held->freeFlag.store(1);
      return;
    }
    if (priorityCounts_[p] == 0) {
      --p;
      continue;
    }
    QueuePriorityFinder byPriority(static_cast<uint8_t>(p));
    QueueFlagFinder waiting(abi::kWaiting, &byPriority);
    xBaseQuery* query = queue_.FindFirst(waiting);
    if (query == nullptr) {
      --p;
      continue;
    }
    if (query->checkSupersede) {
      QueueTypeFinder sameType(query->type);
      bool superseded = false;
      for (xBaseQuery* other : queue_.Select(sameType)) {
        if (other->id == query->id || !other->Supersedes(query)) continue;
        superseded = true;
        if (other->engine.load() != nullptr) {
          other->Abort();
        } else {
          other->SetState(abi::kDone);
        }
      }
      if (superseded) {
        query->SetState(abi::kAnswered);
        continue;
      }
    }
    if (query->oneAtATime) {
      QueueTypeFinder sameType(query->type);
      QueueFlagFinder runningOfType(abi::kRunning, &sameType);
      if (queue_.FindFirst(runningOfType) != nullptr) {
        query->SetState(abi::kPostponed);
        continue;
      }
    }
    if (ColorPasses(query)) {
      StartQueryThread(held, query);
      held = AcquireEngine();
      ++started;
      continue;
    }
    queue_.FreeByColor(folderFilter_);
    query->SetState(abi::kDone);
  }
}

}  // namespace salvor
