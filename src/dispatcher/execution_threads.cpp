// Engines and the execution threads of running requests.
#include <algorithm>
#include <mutex>

#include "dispatcher/dispetcher.h"
#include "platform/clock.h"

namespace salvor {

xEngine* xDispetcher::AcquireEngine() {
  std::lock_guard guard(engineLock_);
  for (xEngine* engine : engines_) {
    if (engine != nullptr && engine->freeFlag.load() != 0) {
      engine->freeFlag.store(0);
      return engine;
    }
  }
  return nullptr;
}

xEngine* xDispetcher::AcquireMainEngine() {
  std::lock_guard guard(engineLock_);
  xEngine* engine = mainEngine_.load();
  if (engine == nullptr || engine->freeFlag.load() == 0) return nullptr;
  engine->freeFlag.store(0);
  return engine;
}

void xDispetcher::NumberEngines() {
  std::lock_guard guard(engineLock_);
  uint8_t counter = 1;
  for (xEngine* engine : engines_) {
    if (engine != nullptr) engine->number = counter++;
    if (counter >= 5) counter = 1;
  }
}

int32_t xDispetcher::StartQueryThread(xEngine* engine, xBaseQuery* query) {
  if (engine == nullptr || engine->freeFlag.load() != 0) return -1;
  engine->ResetCancel();
  query->SetState(abi::kRunning);
  query->engine.store(engine);
  auto* context = new ExecutionContext{query, this, engine};
  std::unique_ptr<os::Thread> thread = os::Thread::CreateSuspended([context] {
    context->dispatcher->RunQuery(*context);
    delete context;
  });
  if (!thread) {
    delete context;
    query->Finish(engine, abi::kPostponed);  // the engine is free again; retried later
    return -1;
  }
  os::Thread* handle = thread.get();
  {
    std::lock_guard guard(threadsLock_);
    executionThreads_.push_back({std::move(thread), query});
  }
  query->thread.store(handle);
  if (!handle->Resume()) {
    // The body never runs: the thread goes as one never started, the query waits again.
    query->thread.store(nullptr);
    {
      std::lock_guard guard(threadsLock_);
      std::erase_if(executionThreads_, [handle](const ExecutionThread& t) { return t.thread.get() == handle; });
    }
    delete context;
    query->Finish(engine, abi::kPostponed);
    return -1;
  }
  return 0;
}

void xDispetcher::RunQuery(ExecutionContext& context) {
  xBaseQuery* query = context.query;
  auto endCancelled = [&] {
    if (context.engine != nullptr && !queue_.IsEmpty()) {
      OnUserCancel(query);
      context.engine->ResetCancel();
      query->Finish(context.engine, abi::kDone);
    } else {
      // Also lets go of the thread, so a query already taken off the queue is freed.
      query->Finish(nullptr, abi::kDone);
    }
  };
  // Any other exception ends the process through the crash handler.
  try {
    query->Execute(context.engine);
  } catch (const UserCancelException&) {
    endCancelled();
  } catch (const std::bad_alloc&) {
    CheckMemory(true);
    endCancelled();
  }
}

void xDispetcher::ReapExecutionThreads() {
  std::lock_guard queueGuard(queueLock_);
  std::lock_guard guard(threadsLock_);
  // A query that never finished still names its thread; such a handle stays. Only the
  // query a thread was started for can name it, and only while it is queued or an
  // orphan (any other has been freed, after its thread let go).
  std::erase_if(executionThreads_, [&](const ExecutionThread& entry) {
    if (!entry.thread->HasEnded()) return false;
    const bool alive = queue_.Contains(entry.query) || std::find(orphans_.begin(), orphans_.end(), entry.query) != orphans_.end();
    return !(alive && entry.query->thread.load() == entry.thread.get());
  });
}

bool xDispetcher::ExecutionThreadsEnded() {
  std::lock_guard guard(threadsLock_);
  return std::all_of(executionThreads_.begin(), executionThreads_.end(),
                     [](const ExecutionThread& entry) { return entry.thread->HasEnded(); });
}

void xDispetcher::StopExecutionThreads() {
  std::lock_guard guard(threadsLock_);
  // A thread that has just finished its query may still be on its way out: it gets a
  // moment before it is stopped by force.
  const uint32_t start = os::TickCount();
  for (auto& entry : executionThreads_) {
    os::Thread* thread = entry.thread.get();
    const uint32_t elapsed = os::TickCount() - start;
    if (thread->Wait(elapsed < kStopGraceMs ? kStopGraceMs - elapsed : 0)) continue;
    if (thread->ForceStop(0xFFFFFFFFu) == os::Thread::StopResult::Abandoned) abandoned_.store(true);
  }
}

}  // namespace salvor
