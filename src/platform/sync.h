// Locks, events, waits and sleep.
#pragma once
#include <cstdint>
#include <memory>
#include <string_view>

namespace salvor::os {

inline constexpr uint32_t kInfinite = 0xFFFFFFFFu;

// A recursive lock (a critical section on Windows).
class RecursiveLock {
 public:
  RecursiveLock();
  ~RecursiveLock();
  RecursiveLock(const RecursiveLock&) = delete;
  RecursiveLock& operator=(const RecursiveLock&) = delete;
  void lock();
  void unlock();
  [[nodiscard]] bool try_lock();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Manual- or auto-reset event; a named one is found again by name in this process
// (on Windows by every process of the session, as the system does).
class Event {
 public:
  enum class Mode { ManualReset, AutoReset };
  explicit Event(Mode mode, bool initiallySet = false);
  // Creates the named event, or opens it when it already exists.
  Event(Mode mode, bool initiallySet, std::u16string_view name);
  ~Event();
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  // Opens an existing named event; null when none exists by that name.
  [[nodiscard]] static std::unique_ptr<Event> OpenNamed(std::u16string_view name);

  void Set();
  void Reset();
  // True when the event was set within the timeout (milliseconds, kInfinite for ever).
  // An auto-reset event is reset again by the wait that sees it set.
  [[nodiscard]] bool Wait(uint32_t timeoutMs);
  // Wait(0): a look at an auto-reset event consumes its signal, as on Windows.
  [[nodiscard]] bool IsSet();

  struct Impl;  // the backend's state, opaque here

 private:
  Event() = default;
  std::shared_ptr<Impl> impl_;
};

void SleepMs(uint32_t ms);

}  // namespace salvor::os
