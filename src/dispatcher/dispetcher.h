// xDispetcher: receives every posted query, queues it, runs requests on their own
// threads with one of a fixed set of engines, handles control queries itself, hands
// answers to the host through the host callback, retries, purges, watches memory and
// shuts everything down in order. Abstract: a subclass creates the engines
// (InitDispetcher).
//
// Locks, in the order they may be taken: close lock -> queue lock -> engine lock, the
// queue's own lock or the thread-list lock. The delivery lock is taken alone. The host
// callback runs with the queue lock held.
#pragma once
#include <atomic>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <vector>

#include "abi/plugin_exports.h"
#include "base/failures.h"
#include "base/wstring.h"
#include "dispatcher/query_queue.h"
#include "platform/sync.h"
#include "platform/thread.h"
#include "queries/query_factory.h"
#include "records/s_cancel.h"
#include "queries/engine.h"

namespace salvor {

class xDispetcher;

// What an execution thread works on.
struct ExecutionContext {
  xBaseQuery* query;
  xDispetcher* dispatcher;
  xEngine* engine;
};

class xDispetcher {
 public:
  static constexpr uint64_t kClosingFilter = ~0ull;
  static constexpr uint32_t kDefaultRetryDelay = 4096;
  static constexpr uint64_t kLowMemoryBytes = 64ull * 1024 * 1024;
  static constexpr int kCloseWaits = 8192;
  static constexpr uint32_t kCloseWaitMs = 2;
  static constexpr size_t kPurgeLimit = 65536;
  // How long a thread that should end by itself gets before it is stopped by force.
  static constexpr uint32_t kStopGraceMs = 250;
  // The longest an idle round waits for the next post.
  static constexpr uint32_t kIdleWaitMs = 100;
  static constexpr uint32_t kRoundPauseMs = 10;
  // What the destructor leaves a host's window to show the last of the run.
  static constexpr uint32_t kFarewellPauseMs = 250;
  static constexpr const char16_t* kIdleEventName = u"DSPCH_EVENT_QUEUE_IDLE";

  xDispetcher(xQueryFactory* factory, abi::HostQueryCallback callback, uint32_t cookie);
  virtual ~xDispetcher();
  xDispetcher(const xDispetcher&) = delete;
  xDispetcher& operator=(const xDispetcher&) = delete;

  virtual void CheckRunning();
  virtual void RetryPostponed();
  virtual void PostFollowUps();
  virtual void PurgeDone();
  virtual void StartWaiting();
  virtual void DeliverAnswers();
  virtual void RunControl();
  virtual void TextHook(int32_t number, WString text, int32_t other);
  virtual int32_t InitDispetcher(void* record, bool isReinit) = 0;
  virtual int32_t ReinitDispetcher(void* record);
  virtual void NumberEngines();
  virtual void CancelAll(sCancel cancel);
  virtual int32_t HandleControl(uint8_t type, xBaseQuery* query);
  virtual int32_t OnUserCancel(xBaseQuery* query);
  virtual void FailQuery(ExecutionContext& context);
  virtual int32_t ReportStdException(ExecutionContext& context, const std::exception& failure);
  virtual int32_t ReportException(ExecutionContext& context, const CommonException& failure);
  virtual void ShowError(const WString& text);
  virtual void Close();

  // Starts the main-loop and delivery threads; false when one cannot be created.
  bool Start();
  // 0 when done, -1 when a failure of the factory or the queue was caught.
  int32_t Post(uint32_t type, const void* record);
  int32_t AddQuery(xBaseQuery* query);
  int32_t CallHost(xBaseQuery* query);
  xEngine* AcquireEngine();
  xEngine* AcquireMainEngine();
  void CheckMemory(bool force);
  bool ColorPasses(xBaseQuery* query);
  int32_t StartQueryThread(xEngine* engine, xBaseQuery* query);

  // A thread that could not be stopped still runs (POSIX): this dispatcher and all it
  // owns must then stay alive.
  bool HasAbandonedThreads() const { return abandoned_.load(); }

 protected:
  void MainLoop();
  void DeliveryLoop();
  void RunQuery(ExecutionContext& context);
  void PostLowMemoryNotice();
  static bool MemoryIsLow();
  void ReleaseOrKeep(xBaseQuery* query);
  void ReleaseOrphans();
  void ReapExecutionThreads();
  bool ExecutionThreadsEnded();
  bool FastListEmpty();
  void WaitOnLoopThread(os::Thread* thread, const std::atomic<bool>& active, uint32_t ms);
  void StopLoopThread(std::unique_ptr<os::Thread>& thread, std::atomic<bool>& active);
  void StopExecutionThreads();
  void ShiftCount(uint8_t priority, int32_t delta);

  os::RecursiveLock queueLock_;
  os::RecursiveLock deliveryLock_;
  os::RecursiveLock engineLock_;
  os::RecursiveLock closeLock_;
  uint32_t cookie_;
  std::atomic<uint8_t> closing_{0};
  std::atomic<int32_t> pendingControl_{0};
  std::atomic<uint8_t> memoryWatch_{1};
  std::unique_ptr<os::Thread> mainLoopThread_;
  std::unique_ptr<os::Thread> deliveryThread_;
  std::atomic<bool> mainLoopActive_{false};
  std::atomic<bool> deliveryActive_{false};
  std::atomic<uint8_t> initialised_{0};
  uint64_t folderFilter_ = 0;  // low word = first of the two 32-bit words
  std::atomic<int32_t> maxRunning_{1};  // read by the main loop, set during a command-line set-up
  std::atomic<xQueryFactory*> factory_;
  std::atomic<xEngine*> mainEngine_{nullptr};
  std::vector<xEngine*> engines_;  // changed under the engine lock
  std::atomic<uint8_t> stop_{0};
  std::atomic<uint32_t> retryDelay_{kDefaultRetryDelay};
  std::unique_ptr<os::Event> gate_;
  xDspchQueue queue_;
  std::deque<xBaseQuery*> fastList_;
  int32_t priorityCounts_[256] = {};
  std::unique_ptr<os::Event> idleEvent_;
  bool idleFlag_ = true;
  // Set by every query added to the queue (and by the stop): an idle main loop waits on it.
  std::unique_ptr<os::Event> postedEvent_;
  // Whether a host callback was given at registration (Close clears the callback itself).
  const bool hostRegistered_;
  std::atomic<uint8_t> urgentArrived_{0};

  // Execution threads are owned here, not by themselves, so that a query's `thread`
  // never points at a freed handle; ended ones are reaped once no query refers to them.
  // Each thread is kept with the query it was started for, the only one that names it.
  struct ExecutionThread {
    std::unique_ptr<os::Thread> thread;
    xBaseQuery* query;
  };
  os::RecursiveLock threadsLock_;
  std::vector<ExecutionThread> executionThreads_;
  // Done queries taken off the queue while their thread still ran; released once it
  // has let go of them. Guarded by the queue lock.
  std::vector<xBaseQuery*> orphans_;
  // Queries Close took off the queue and the fast list after its time limit.
  std::vector<xBaseQuery*> leftovers_;
  std::atomic<bool> abandoned_{false};
  bool closed_ = false;
};

}  // namespace salvor
