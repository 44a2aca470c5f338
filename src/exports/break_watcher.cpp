#include "exports/break_watcher.h"

namespace salvor {

BreakWatcher::BreakWatcher(const uint8_t* breakByte, std::function<void()> cancel)
    : breakByte_(breakByte), cancel_(std::move(cancel)) {
  if (breakByte_ == nullptr) return;
  thread_ = os::Thread::CreateSuspended([this] { Watch(); });
  // Without a thread that runs nobody watches: the recovery goes on uncancellable.
  if (thread_ && !thread_->Resume()) thread_.reset();
}

BreakWatcher::~BreakWatcher() { Finish(os::kInfinite); }

bool BreakWatcher::Finish(uint32_t waitMs) {
  finished_.Set();
  return thread_ == nullptr || thread_->Wait(waitMs);
}

void BreakWatcher::Watch() {
  // The host writes its byte without telling us: read it as the single byte it is.
  while (!finished_.Wait(kPollMs)) {
    if (__atomic_load_n(breakByte_, __ATOMIC_RELAXED) != 0) {
      cancel_();
      return;
    }
  }
}

}  // namespace salvor
