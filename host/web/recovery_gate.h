// One recovery at a time runs through the plug-in: the user's, or a preview's. Taken by
// one thread and given back by another (a run ends on its watcher thread), so a flag
// rather than a mutex.
#pragma once
#include <atomic>

namespace salvor::web {

class RecoveryGate {
 public:
  bool TryTake() { return !taken_.exchange(true); }
  void Give() { taken_.store(false); }
  bool taken() const { return taken_.load(); }

 private:
  std::atomic<bool> taken_{false};
};

}  // namespace salvor::web
