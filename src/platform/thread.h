// Threads: created suspended, resumed, waited with a timeout, forcibly stopped.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>

namespace salvor::os {

class Thread {
 public:
  using Body = std::function<void()>;
  // Creates the thread suspended: the body runs after Resume(). Null when the thread
  // cannot be created.
  [[nodiscard]] static std::unique_ptr<Thread> CreateSuspended(Body body);
  ~Thread();  // never waits; a thread still running is detached

  // False when the system would not start it (Windows): the body never runs.
  [[nodiscard]] bool Resume();
  // True when the thread has ended within the timeout (milliseconds, kInfinite).
  [[nodiscard]] bool Wait(uint32_t timeoutMs);
  [[nodiscard]] bool HasEnded();

  enum class StopResult {
    Ended,      // the thread had ended or was stopped
    Abandoned,  // it could not be stopped (POSIX): it is detached and still runs, so the
                // caller must keep alive everything the thread can touch
  };
  // Windows: TerminateThread. POSIX: a thread cannot be killed safely, so it is
  // marked abandoned (POSIX threads run detached anyway).
  [[nodiscard]] StopResult ForceStop(uint32_t exitCode);
  bool IsAbandoned() const;
  // True where ForceStop really ends a running thread (Windows); false where it can only
  // abandon it (POSIX).
  static bool ForceStopEndsThreads();

  uint32_t Id() const;

  struct Impl;  // the backend's state, opaque here

 private:
  Thread() = default;
  std::shared_ptr<Impl> impl_;
};

uint32_t CurrentThreadId();

}  // namespace salvor::os
