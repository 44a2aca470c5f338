#include "source/bak_dispetcher.h"

#include <mutex>

namespace salvor {

xBakDispetcher::xBakDispetcher(xQueryFactory* factory, abi::HostQueryCallback callback, uint32_t cookie)
    : xDispetcher(factory, callback, cookie) {
  maxRunning_ = kMaxRunning;
}

int32_t xBakDispetcher::InitDispetcher(void*, bool) {
  std::lock_guard guard(engineLock_);
  // A re-initialisation keeps the engines it has: queries may still run on them.
  while (static_cast<int32_t>(engines_.size()) < maxRunning_) engines_.push_back(new xEngine());
  if (mainEngine_.load() == nullptr) mainEngine_.store(new xEngine());
  return 0;
}

}  // namespace salvor
