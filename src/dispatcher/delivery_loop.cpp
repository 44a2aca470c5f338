// The delivery thread: serves the fast delivery list on the main engine.
#include <mutex>
#include <new>
#include <thread>

#include "dispatcher/dispetcher.h"

namespace salvor {

bool xDispetcher::FastListEmpty() {
  std::lock_guard guard(deliveryLock_);
  return fastList_.empty();
}

void xDispetcher::DeliveryLoop() {
  while (stop_.load() == 0) {
    xBaseQuery* query = nullptr;
    {
      std::lock_guard guard(deliveryLock_);
      if (!fastList_.empty()) {
        query = fastList_.front();
        fastList_.pop_front();
        if (closing_.load() != 0) {
          query->Release();
          continue;
        }
      }
    }
    if (query != nullptr) {
      if (query->State() == abi::kWaiting) {
        xEngine* engine;
        while ((engine = AcquireMainEngine()) == nullptr) {
          if (stop_.load() != 0) {
            query->Release();
            deliveryActive_.store(false);
            return;
          }
          std::this_thread::yield();
        }
        auto endCancelled = [&] {
          OnUserCancel(query);
          std::lock_guard guard(deliveryLock_);
          engine->ResetCancel();
          query->Finish(engine, abi::kDone);
        };
        try {
          query->Execute(engine);
        } catch (const UserCancelException&) {
          endCancelled();
        } catch (const std::bad_alloc&) {
          // As on the execution threads: the memory check first, then the query ends as
          // cancelled. Escaping here would end the host's process.
          CheckMemory(true);
          endCancelled();
        } catch (const CommonException&) {
          query->Finish(engine, abi::kDone);
        }
      }
      bool requeue = true;
      bool handed = false;
      if (query->State() == abi::kAnswered) {
        query->SetState(abi::kDelivered);
        CallHost(query);
        handed = true;
        if (query->State() == abi::kDone) {
          query->Release();
          requeue = false;
        }
      }
      if (requeue) {
        query->priority = abi::kPriorityRequeued;
        AddQuery(query);
        // Queued only now: the host may still write the state of what it was handed.
        if (handed) queue_.MarkHanded(query);
      }
    }
    if (stop_.load() != 0) break;
    (void)gate_->Wait(os::kInfinite);  // an endless wait returns only once the gate is open
    if (FastListEmpty()) os::SleepMs(1);
  }
  deliveryActive_.store(false);
}

}  // namespace salvor
