#include "dispatcher/dispetcher_disposal.h"

#include <mutex>
#include <vector>

#include "dispatcher/dispetcher.h"

namespace salvor {
namespace {

// Never destroyed, so what it holds stays reachable (and is no leak) until the end.
struct KeptAlive {
  std::mutex lock;
  std::vector<xDispetcher*> list;
};
KeptAlive& Kept() {
  static auto* kept = new KeptAlive();
  return *kept;
}

}  // namespace

void DisposeDispetcher(xDispetcher* dispatcher) {
  if (dispatcher == nullptr) return;
  if (dispatcher->HasAbandonedThreads()) {
    std::lock_guard guard(Kept().lock);
    Kept().list.push_back(dispatcher);
    return;
  }
  delete dispatcher;
}

size_t KeptAliveDispetchers() {
  std::lock_guard guard(Kept().lock);
  return Kept().list.size();
}

}  // namespace salvor
