// Threads on pthreads. A thread starts at once and waits at a gate until Resume(), so
// it has its id from the start, as a thread created suspended on Windows has.
// A running thread cannot be killed safely: ForceStop marks it abandoned. Threads run
// detached from the start, so no thread is ever left unjoined (a Thread object kept
// alive for an abandoned thread's sake never joins) and waits go by the end flag. The
// state a thread shares with its Thread object lives in a block that both own, so
// whichever ends last frees it and an abandoned thread never touches freed memory.
#include "platform/thread.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/sync.h"

namespace salvor::os {

struct Thread::Impl {
  Body body;
  std::mutex mutex;
  std::condition_variable changed;
  uint32_t id = 0;
  bool started = false;   // the thread has published its id
  bool resumed = false;   // the gate is open
  bool runBody = true;    // false: the gate opened only to let the thread leave
  bool ended = false;
  bool abandoned = false;
};

namespace {

void* Trampoline(void* arg) {
  auto* owner = static_cast<std::shared_ptr<Thread::Impl>*>(arg);
  std::shared_ptr<Thread::Impl> impl = std::move(*owner);
  delete owner;
  bool run;
  {
    std::unique_lock guard(impl->mutex);
    impl->id = CurrentThreadId();
    impl->started = true;
    impl->changed.notify_all();
    impl->changed.wait(guard, [&] { return impl->resumed; });
    run = impl->runBody;
  }
  // An exception that leaves the body ends the process through std::terminate, where
  // the crash hook sees it.
  if (run) [&]() noexcept { impl->body(); }();
  {
    std::lock_guard guard(impl->mutex);
    impl->body = nullptr;
    impl->ended = true;
  }
  impl->changed.notify_all();
  return nullptr;
}

}  // namespace

std::unique_ptr<Thread> Thread::CreateSuspended(Body body) {
  auto impl = std::make_shared<Impl>();
  impl->body = std::move(body);
  auto* arg = new std::shared_ptr<Impl>(impl);
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  pthread_t handle;
  const int created = pthread_create(&handle, &attributes, Trampoline, arg);
  pthread_attr_destroy(&attributes);
  if (created != 0) {
    delete arg;
    return nullptr;
  }
  {
    std::unique_lock guard(impl->mutex);
    impl->changed.wait(guard, [&] { return impl->started; });
  }
  std::unique_ptr<Thread> thread(new Thread);
  thread->impl_ = std::move(impl);
  return thread;
}

Thread::~Thread() {
  std::unique_lock guard(impl_->mutex);
  if (!impl_->resumed) {
    // Never started: let it leave without running the body.
    impl_->runBody = false;
    impl_->resumed = true;
    impl_->changed.notify_all();
  }
}

bool Thread::Resume() {
  {
    std::lock_guard guard(impl_->mutex);
    impl_->resumed = true;
  }
  impl_->changed.notify_all();
  return true;
}

bool Thread::Wait(uint32_t timeoutMs) {
  std::unique_lock guard(impl_->mutex);
  auto hasEnded = [this] { return impl_->ended; };
  if (timeoutMs == kInfinite) {
    impl_->changed.wait(guard, hasEnded);
  } else if (!impl_->changed.wait_for(guard, std::chrono::milliseconds(timeoutMs), hasEnded)) {
    return false;
  }
  return true;
}

bool Thread::HasEnded() { return Wait(0); }

Thread::StopResult Thread::ForceStop(uint32_t /*exitCode*/) {
  std::unique_lock guard(impl_->mutex);
  if (!impl_->resumed) {
    impl_->runBody = false;
    impl_->resumed = true;
    impl_->changed.notify_all();
    guard.unlock();
    (void)Wait(kInfinite);  // returns only once the thread has ended
    return StopResult::Ended;
  }
  if (impl_->ended) {
    guard.unlock();
    (void)Wait(kInfinite);  // returns only once the thread has ended
    return StopResult::Ended;
  }
  impl_->abandoned = true;
  return StopResult::Abandoned;
}

bool Thread::IsAbandoned() const {
  std::lock_guard guard(impl_->mutex);
  return impl_->abandoned;
}

bool Thread::ForceStopEndsThreads() { return false; }

uint32_t Thread::Id() const { return impl_->id; }

uint32_t CurrentThreadId() { return static_cast<uint32_t>(syscall(SYS_gettid)); }

}  // namespace salvor::os
