// A dispatcher with test engines and a host that records what it is handed, for
// driving the dispatcher's rounds one by one or with its threads running.
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

#include "dispatcher/dispetcher.h"
#include "platform/clock.h"
#include "platform/sync.h"
#include "queries/standard_factory.h"

namespace salvor::testing {

// What the host saw at one hand-over.
struct HandOver {
  int32_t type;
  uint8_t state;
  uint8_t priority;
  int32_t deliveries;
  WString name;
};

// The host: records every query it is handed, and sets it Done unless told to hold it.
class TestHost {
 public:
  TestHost();
  ~TestHost();
  uint32_t cookie() const { return cookie_; }
  std::vector<HandOver> Seen();
  size_t CountOfType(int32_t type);
  // Waits until a query of `type` was handed over; false after the timeout.
  bool WaitFor(int32_t type, uint32_t timeoutMs);
  std::atomic<bool> hold{false};
  std::function<void(xBaseQuery*)> onHandOver;

  static void SALVOR_CDECL Callback(uint32_t cookie, void* query);

 private:
  void Record(xBaseQuery* query);
  uint32_t cookie_;
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<HandOver> seen_;
};

// Engines of its own, `engineCount` of them, made when a type 1 query arrives (or by
// Init()).
class TestDispetcher : public xDispetcher {
 public:
  explicit TestDispetcher(TestHost* host, int32_t engineCount = 2, xQueryFactory* factory = new StandardFactory())
      : xDispetcher(factory, host ? &TestHost::Callback : nullptr, host ? host->cookie() : 0),
        engineCount_(engineCount) {
    maxRunning_ = engineCount;
  }
  ~TestDispetcher() override {
    if (!closed_) Close();
    // Destroyed directly, an abandoned thread would outlive what it uses.
    if (HasAbandonedThreads()) ADD_FAILURE() << "a test left a thread that could not be stopped";
  }

  int32_t InitDispetcher(void*, bool) override {
    ++inits;
    if (failInit) return 7;
    std::lock_guard guard(engineLock_);
    while (static_cast<int32_t>(engines_.size()) < engineCount_) engines_.push_back(new xEngine());
    if (mainEngine_.load() == nullptr) mainEngine_.store(new xEngine());
    return 0;
  }
  // Initialises as a type 1 query would.
  void Init() {
    InitDispetcher(nullptr, false);
    initialised_.store(1);
    NumberEngines();
  }

  // One round of the main loop, without its pauses.
  void Round() {
    while (pendingControl_.load() != 0) RunControl();
    DeliverAnswers();
    PurgeDone();
    ReleaseOrphans();
    ReapExecutionThreads();
    PostFollowUps();
    StartWaiting();
    RetryPostponed();
    CheckRunning();
  }

  std::vector<xBaseQuery*> Queued() {
    std::vector<xBaseQuery*> all;
    struct Collect final : IQueueWorker {
      std::vector<xBaseQuery*>* out = nullptr;
      void Apply(xBaseQuery** position) override { out->push_back(*position); }
    } collect;
    collect.out = &all;
    queue_.ForEach(collect);
    return all;
  }
  size_t QueueSize() { return queue_.Size(); }
  size_t FastListSize() {
    std::lock_guard guard(deliveryLock_);
    return fastList_.size();
  }
  size_t OrphanCount() {
    std::lock_guard guard(queueLock_);
    return orphans_.size();
  }
  uint32_t retryDelay() const { return retryDelay_.load(); }
  uint64_t folderFilter() {
    std::lock_guard guard(queueLock_);
    return folderFilter_;
  }
  int32_t pendingControl() const { return pendingControl_.load(); }
  int32_t priorityCount(uint8_t p) {
    std::lock_guard guard(queueLock_);
    return priorityCounts_[p];
  }
  bool initialised() const { return initialised_.load() != 0; }
  std::vector<xEngine*> engines() {
    std::lock_guard guard(engineLock_);
    return engines_;
  }
  xEngine* mainEngine() { return mainEngine_.load(); }
  void SetFilter(uint64_t filter) { folderFilter_ = filter; }

  std::atomic<int> inits{0};
  bool failInit = false;

 private:
  int32_t engineCount_;
};

// Counts the destruction of test queries, so a test can tell a query was freed.
inline std::atomic<int> g_destroyed{0};

// A query of any type and state, for the rounds to work on.
struct PlainQuery : xBaseQuery {
  PlainQuery(int32_t queryType, uint8_t state, uint8_t prio = 2) : xBaseQuery(queryType) {
    SetState(state);
    priority = prio;
  }
  ~PlainQuery() { ++g_destroyed; }
  void Destroy(bool freeMemory) override { DestroyQueryAs(this, freeMemory); }
};

// A request whose Execute does what the test says, then finishes with `endState`
// (unless the action threw).
struct ScriptedRequest : xBaseQuery {
  explicit ScriptedRequest(std::function<void(xEngine*)> action, int32_t endState = abi::kAnswered,
                           int32_t queryType = 200)
      : xBaseQuery(queryType), action_(std::move(action)), endState_(endState) {}
  ~ScriptedRequest() { ++g_destroyed; }
  void Destroy(bool freeMemory) override { DestroyQueryAs(this, freeMemory); }
  void Execute(xEngine* engine) override {
    executedOn.store(engine);
    executedBy.store(os::CurrentThreadId());
    if (action_) action_(engine);
    Finish(engine, endState_);
  }
  std::atomic<xEngine*> executedOn{nullptr};
  std::atomic<uint32_t> executedBy{0};

 private:
  std::function<void(xEngine*)> action_;
  int32_t endState_;
};

// Polls `condition` until it holds or the timeout passes.
inline bool Eventually(const std::function<bool()>& condition, uint32_t timeoutMs = 20000) {
  const uint32_t start = os::TickCount();
  while (!condition()) {
    if (os::TickCount() - start > timeoutMs) return false;
    os::SleepMs(2);
  }
  return true;
}

}  // namespace salvor::testing
