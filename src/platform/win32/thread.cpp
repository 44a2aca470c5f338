// Threads: CreateThread suspended, ResumeThread, WaitForSingleObject, TerminateThread.
#include "platform/thread.h"

#include <windows.h>

namespace salvor::os {

namespace {

// Owns the body while the thread runs; a thread terminated in its body leaks it.
struct Start {
  Thread::Body body;
  bool skipBody = false;  // set before the first resume only
};

}  // namespace

struct Thread::Impl {
  HANDLE handle = nullptr;
  DWORD id = 0;
  Start* start = nullptr;  // reclaimed here only when the thread never ran
  bool resumed = false;

  // A thread that never ran is resumed to return at once, never terminated: a thread
  // created suspended may not have finished its start-up in the system yet, and
  // terminating it there can leave the process's own state broken (seen under Wine as a
  // failing next CreateThread, or the process dying of SIGSEGV as it exits).
  void EndUnstarted() {
    start->skipBody = true;
    start = nullptr;  // the trampoline frees it
    resumed = true;
    // One the system will not resume stays suspended, its start block leaked: a wait
    // for it would never end.
    if (ResumeThread(handle) != static_cast<DWORD>(-1)) WaitForSingleObject(handle, INFINITE);
  }
  ~Impl() {
    if (handle != nullptr) CloseHandle(handle);
  }
};

namespace {

DWORD WINAPI Trampoline(void* arg) {
  Start* start = static_cast<Start*>(arg);
  // An exception that leaves the body ends the process through std::terminate, where
  // the crash hook sees it.
  if (!start->skipBody) [&]() noexcept { start->body(); }();
  delete start;
  return 0;
}

}  // namespace

std::unique_ptr<Thread> Thread::CreateSuspended(Body body) {
  auto* start = new Start{std::move(body)};
  DWORD id = 0;
  HANDLE h = CreateThread(nullptr, 0, Trampoline, start, CREATE_SUSPENDED, &id);
  if (h == nullptr) {
    delete start;
    return nullptr;
  }
  std::unique_ptr<Thread> thread(new Thread);
  thread->impl_ = std::make_shared<Impl>();
  thread->impl_->handle = h;
  thread->impl_->id = id;
  thread->impl_->start = start;
  return thread;
}

Thread::~Thread() {
  if (!impl_->resumed) impl_->EndUnstarted();
}

bool Thread::Resume() {
  // Still unstarted when the system refuses: the destructor ends it as one that never ran.
  if (ResumeThread(impl_->handle) == static_cast<DWORD>(-1)) return false;
  impl_->resumed = true;
  impl_->start = nullptr;  // the thread owns it now
  return true;
}

bool Thread::Wait(uint32_t timeoutMs) { return WaitForSingleObject(impl_->handle, timeoutMs) == WAIT_OBJECT_0; }

bool Thread::HasEnded() { return Wait(0); }

Thread::StopResult Thread::ForceStop(uint32_t exitCode) {
  if (!impl_->resumed) {
    impl_->EndUnstarted();
  } else if (!HasEnded()) {
    TerminateThread(impl_->handle, exitCode);
    WaitForSingleObject(impl_->handle, INFINITE);
  }
  return StopResult::Ended;
}

bool Thread::IsAbandoned() const { return false; }

bool Thread::ForceStopEndsThreads() { return true; }

uint32_t Thread::Id() const { return impl_->id; }

uint32_t CurrentThreadId() { return GetCurrentThreadId(); }

}  // namespace salvor::os
