#include "queries/state_watch.h"

#include <atomic>
#include <mutex>
#include <unordered_map>

namespace salvor {
namespace {

struct Registry {
  std::mutex lock;
  std::unordered_multimap<const xBaseQuery*, IStateWatcher*> watchers;
  // Most queries are never queued (or no longer): their changes skip the lock.
  std::atomic<size_t> size{0};
};

Registry& TheRegistry() {
  // Never destroyed: queries may change state while the process winds down.
  static Registry* registry = new Registry();
  return *registry;
}

}  // namespace

void WatchState(xBaseQuery* query, IStateWatcher* watcher) {
  Registry& registry = TheRegistry();
  std::lock_guard guard(registry.lock);
  registry.watchers.emplace(query, watcher);
  registry.size.store(registry.watchers.size());
}

void UnwatchState(xBaseQuery* query, IStateWatcher* watcher) {
  Registry& registry = TheRegistry();
  std::lock_guard guard(registry.lock);
  auto [first, last] = registry.watchers.equal_range(query);
  for (auto it = first; it != last; ++it) {
    if (it->second == watcher) {
      registry.watchers.erase(it);
      break;
    }
  }
  registry.size.store(registry.watchers.size());
}

void NotifyStateChanged(xBaseQuery* query) {
  Registry& registry = TheRegistry();
  if (registry.size.load() == 0) return;
  std::lock_guard guard(registry.lock);
  auto [first, last] = registry.watchers.equal_range(query);
  for (auto it = first; it != last; ++it) it->second->StateChanged(query);
}

}  // namespace salvor
