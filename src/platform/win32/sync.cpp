// Locks and events: critical sections and kernel events.
#include "platform/sync.h"

#include <windows.h>

#include "platform/win32/wide.h"

namespace salvor::os {

struct RecursiveLock::Impl {
  CRITICAL_SECTION section;
};

// The section lives on the heap because a critical section must stay at the address where it was
// initialized.
RecursiveLock::RecursiveLock() : impl_(std::make_unique<Impl>()) { InitializeCriticalSection(&impl_->section); }
RecursiveLock::~RecursiveLock() { DeleteCriticalSection(&impl_->section); }
void RecursiveLock::lock() { EnterCriticalSection(&impl_->section); }
void RecursiveLock::unlock() { LeaveCriticalSection(&impl_->section); }
bool RecursiveLock::try_lock() { return TryEnterCriticalSection(&impl_->section) != FALSE; }

struct Event::Impl {
  explicit Impl(HANDLE h) : handle(h) {}
  ~Impl() {
    if (handle != nullptr) CloseHandle(handle);
  }
  HANDLE handle;
};

// If CreateEventW fails, the null handle is kept and Wait returns false at once.
Event::Event(Mode mode, bool initiallySet)
    : impl_(std::make_shared<Impl>(CreateEventW(nullptr, mode == Mode::ManualReset, initiallySet, nullptr))) {}

// An empty name creates an unnamed event. If the named event already exists, the system opens that
// one and ignores the mode and initial state given here.
Event::Event(Mode mode, bool initiallySet, std::u16string_view name) {
  const std::wstring wide = win32::ToWide(name);
  impl_ = std::make_shared<Impl>(
      CreateEventW(nullptr, mode == Mode::ManualReset, initiallySet, name.empty() ? nullptr : wide.c_str()));
}

Event::~Event() = default;

std::unique_ptr<Event> Event::OpenNamed(std::u16string_view name) {
  const std::wstring wide = win32::ToWide(name);
  // Set and Reset need the modify right and Wait needs the synchronize right. A name that does not
  // exist gives null; nothing is created.
  HANDLE h = OpenEventW(EVENT_MODIFY_STATE | SYNCHRONIZE, FALSE, wide.c_str());
  if (h == nullptr) return nullptr;
  std::unique_ptr<Event> event(new Event);
  event->impl_ = std::make_shared<Impl>(h);
  return event;
}

void Event::Set() { SetEvent(impl_->handle); }
void Event::Reset() { ResetEvent(impl_->handle); }

bool Event::Wait(uint32_t timeoutMs) {
  return impl_->handle != nullptr && WaitForSingleObject(impl_->handle, timeoutMs) == WAIT_OBJECT_0;
}

// On an auto-reset event this wait takes the signal: after one Set the first call returns true and
// the next returns false.
bool Event::IsSet() { return Wait(0); }

void SleepMs(uint32_t ms) { Sleep(ms); }

}  // namespace salvor::os
