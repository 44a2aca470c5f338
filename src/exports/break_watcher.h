// The break watcher of command-line recovery: a thread that looks at the host's break
// byte every 100 ms until the run finishes, and asks for a cancel once the byte is set.
// It is waited for on every way out of the run: a watcher left running would call into
// a library that the host may unload.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/sync.h"
#include "platform/thread.h"

namespace salvor {

class BreakWatcher {
 public:
  static constexpr uint32_t kPollMs = 100;

  // Starts watching `breakByte` (owned by the host, read and never written). Without a
  // byte the watcher ends at once and the run cannot be broken. `cancel` runs at most once,
  // on the watcher's thread.
  BreakWatcher(const uint8_t* breakByte, std::function<void()> cancel);
  // Finishes and waits for the thread, however long it takes.
  ~BreakWatcher();
  BreakWatcher(const BreakWatcher&) = delete;
  BreakWatcher& operator=(const BreakWatcher&) = delete;

  // The run is over: the watcher stops looking. True when it ended within `waitMs`.
  bool Finish(uint32_t waitMs);
  bool Started() const { return thread_ != nullptr; }

 private:
  void Watch();

  const uint8_t* breakByte_;
  std::function<void()> cancel_;
  os::Event finished_{os::Event::Mode::ManualReset};
  std::unique_ptr<os::Thread> thread_;
};

}  // namespace salvor
