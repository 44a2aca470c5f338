// Locks and events on the C++ standard library. Named events live in a process-wide
// table of weak references: a name is found while one of its events is alive, as a
// Windows kernel object is found while a handle to it is open.
#include "platform/sync.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace salvor::os {

struct RecursiveLock::Impl {
  std::recursive_mutex mutex;
};

RecursiveLock::RecursiveLock() : impl_(std::make_unique<Impl>()) {}
RecursiveLock::~RecursiveLock() = default;
void RecursiveLock::lock() { impl_->mutex.lock(); }
void RecursiveLock::unlock() { impl_->mutex.unlock(); }
bool RecursiveLock::try_lock() { return impl_->mutex.try_lock(); }

struct Event::Impl {
  explicit Impl(Mode m, bool set) : mode(m), signalled(set) {}
  const Mode mode;
  std::u16string name;  // empty for an unnamed event
  std::mutex mutex;
  std::condition_variable changed;
  bool signalled;
};

namespace {

struct NamedEvents {
  std::mutex mutex;
  std::map<std::u16string, std::weak_ptr<Event::Impl>, std::less<>> byName;
};

// Never destroyed: events may be closed by threads still running at exit.
NamedEvents& Table() {
  static auto* table = new NamedEvents;
  return *table;
}

}  // namespace

Event::Event(Mode mode, bool initiallySet) : impl_(std::make_shared<Impl>(mode, initiallySet)) {}

Event::Event(Mode mode, bool initiallySet, std::u16string_view name) {
  if (name.empty()) {
    impl_ = std::make_shared<Impl>(mode, initiallySet);
    return;
  }
  auto& table = Table();
  std::lock_guard guard(table.mutex);
  auto it = table.byName.find(name);
  if (it != table.byName.end()) impl_ = it->second.lock();
  if (!impl_) {
    // Like CreateEvent on an existing name, an open keeps the existing event's mode and
    // state; a new event takes the arguments.
    impl_ = std::make_shared<Impl>(mode, initiallySet);
    impl_->name = name;
    table.byName[impl_->name] = impl_;
  }
}

Event::~Event() {
  if (!impl_ || impl_->name.empty()) return;
  auto& table = Table();
  std::lock_guard guard(table.mutex);
  const std::u16string name = impl_->name;
  impl_.reset();
  // The last event of a name takes the name with it.
  auto it = table.byName.find(name);
  if (it != table.byName.end() && it->second.expired()) table.byName.erase(it);
}

std::unique_ptr<Event> Event::OpenNamed(std::u16string_view name) {
  auto& table = Table();
  std::lock_guard guard(table.mutex);
  auto it = table.byName.find(name);
  if (it == table.byName.end()) return nullptr;
  auto impl = it->second.lock();
  if (!impl) return nullptr;
  std::unique_ptr<Event> event(new Event);
  event->impl_ = std::move(impl);
  return event;
}

void Event::Set() {
  {
    std::lock_guard guard(impl_->mutex);
    impl_->signalled = true;
  }
  if (impl_->mode == Mode::ManualReset) {
    impl_->changed.notify_all();
  } else {
    impl_->changed.notify_one();
  }
}

void Event::Reset() {
  std::lock_guard guard(impl_->mutex);
  impl_->signalled = false;
}

bool Event::Wait(uint32_t timeoutMs) {
  std::unique_lock guard(impl_->mutex);
  auto isSet = [this] { return impl_->signalled; };
  if (timeoutMs == kInfinite) {
    impl_->changed.wait(guard, isSet);
  } else if (!impl_->changed.wait_for(guard, std::chrono::milliseconds(timeoutMs), isSet)) {
    return false;
  }
  if (impl_->mode == Mode::AutoReset) impl_->signalled = false;
  return true;
}

bool Event::IsSet() { return Wait(0); }

void SleepMs(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace salvor::os
