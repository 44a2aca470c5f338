// Construction, start, posting and the hand-over to the host.
#include "dispatcher/dispetcher.h"

#include <mutex>

#include "dispatcher/host_callback.h"
#include "support/crash_handler.h"

namespace salvor {

xDispetcher::xDispetcher(xQueryFactory* factory, abi::HostQueryCallback callback, uint32_t cookie)
    : cookie_(cookie), factory_(factory), hostRegistered_(callback != nullptr) {
  // Also routes std::terminate there: an exception escaping Execute is a crash.
  InstallCrashHandler();
  SetHostCallback(callback);
  idleEvent_ = std::make_unique<os::Event>(os::Event::Mode::ManualReset, true, kIdleEventName);
  idleEvent_->Set();
  gate_ = std::make_unique<os::Event>(os::Event::Mode::ManualReset, true);
  postedEvent_ = std::make_unique<os::Event>(os::Event::Mode::AutoReset, false);
}

bool xDispetcher::Start() {
  stop_.store(0);
  mainLoopActive_.store(true);
  mainLoopThread_ = os::Thread::CreateSuspended([this] { MainLoop(); });
  if (!mainLoopThread_) mainLoopActive_.store(false);
  deliveryActive_.store(true);
  deliveryThread_ = os::Thread::CreateSuspended([this] { DeliveryLoop(); });
  if (!deliveryThread_) deliveryActive_.store(false);
  // A loop whose thread the system would not start is not active: nothing waits for it.
  if (mainLoopThread_ && !mainLoopThread_->Resume()) mainLoopActive_.store(false);
  if (deliveryThread_ && !deliveryThread_->Resume()) deliveryActive_.store(false);
  return mainLoopActive_.load() && deliveryActive_.load();
}

int32_t xDispetcher::Post(uint32_t type, const void* record) {
  try {
    xQueryFactory* factory = factory_.load();
    if (factory == nullptr) return 0;
    if (type < 256) {
      xBaseQuery* query = factory->Create(type, record);
      if (query == nullptr) return 0;
      if (AddQuery(query) != 0) {
        query->Release();  // not queued: nobody else will free it
        return -1;
      }
      return 0;
    }
    std::lock_guard guard(queueLock_);
    std::vector<xBaseQuery*> list;
    factory->CreateList(type, record, list);
    for (xBaseQuery* query : list) AddQuery(query);
    return 0;
  } catch (const std::exception&) {
    return -1;
  }
}

int32_t xDispetcher::AddQuery(xBaseQuery* query) {
  try {
    if (query->urgent) urgentArrived_.store(1);
    if (query->priority == abi::kPriorityImmediate) {
      std::lock_guard guard(deliveryLock_);
      fastList_.push_back(query);
      return 0;
    }
    std::lock_guard guard(queueLock_);
    if (query->replaceSameType) queue_.FreeByType(query->type);
    queue_.Add(query);
    const uint8_t state = query->State();
    if (state == abi::kControlAnswered || state == abi::kControlOnly) pendingControl_.fetch_add(1);
    ShiftCount(query->priority, +1);
    postedEvent_->Set();
    return 0;
  } catch (const std::exception&) {
    return -1;
  }
}

int32_t xDispetcher::CallHost(xBaseQuery* query) {
  std::lock_guard guard(queueLock_);
  abi::HostQueryCallback callback = CurrentHostCallback();
  if (callback == nullptr) {
    query->SetState(abi::kDone);
    return 0;
  }
  queue_.MarkHanded(query);
  try {
    callback(cookie_, query);
  } catch (const CommonException&) {
    // The host's failure is its own; the query keeps whatever state it was left in.
  }
  return 0;
}

void xDispetcher::ShiftCount(uint8_t priority, int32_t delta) {
  int32_t& count = priorityCounts_[priority];
  count += delta;
  if (count < 0) count = 0;
}

void xDispetcher::TextHook(int32_t, WString, int32_t) {}

int32_t xDispetcher::OnUserCancel(xBaseQuery*) { return 0; }

}  // namespace salvor
