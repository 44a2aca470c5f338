// Control queries: taken out of turn by the main loop and handled by the dispatcher.
#include <cstring>
#include <mutex>

#include "abi/query_types.h"
#include "dispatcher/dispetcher.h"

namespace salvor {

// Handles one control query per call. The query is picked and marked under the queue lock, handled
// without that guard, and then either left in the queue as answered or removed and released.
void xDispetcher::RunControl() {
  xBaseQuery* query;
  bool answerWanted;
  {
    std::lock_guard guard(queueLock_);
    QueueFlagFinder controlOnly(abi::kControlOnly);
    QueueFlagFinder controlAnswered(abi::kControlAnswered);
    // Queries that want no answer go first; answered ones are looked for only when none of those
    // is waiting.
    query = queue_.FindFirst(controlOnly);
    if (query == nullptr) query = queue_.FindFirst(controlAnswered);
    if (query == nullptr) {
      pendingControl_.store(0);
      return;
    }
    // Read before the state is overwritten, since the state is the only record that an answer is
    // wanted. Setting kRunning under the same lock keeps a later search from picking this query
    // again.
    answerWanted = query->State() == abi::kControlAnswered;
    query->SetState(abi::kRunning);
  }
  const int32_t result = HandleControl(static_cast<uint8_t>(query->type & 0xFF), query);
  // A failed query is dropped even when an answer was wanted.
  if (result == 0 && answerWanted) {
    query->SetState(abi::kAnswered);
    return;
  }
  {
    std::lock_guard guard(queueLock_);
    // The count for the priority changes under the same lock as the queue, so the two stay in
    // step.
    ShiftCount(query->priority, -1);
    queue_.Remove(query);
  }
  query->Release();
}

int32_t xDispetcher::HandleControl(uint8_t type, xBaseQuery* query) {
  {
    std::lock_guard guard(queueLock_);
    if (pendingControl_.fetch_sub(1) - 1 < 0) pendingControl_.store(0);
  }
  void* record = query->GetControlRecord();
  switch (type) {
    case query_type::kInit: {
      const int32_t result = InitDispetcher(record, false);
      if (result != 0) {
        initialised_.store(0);
        return result;
      }
      initialised_.store(1);
      NumberEngines();
      return 0;
    }
    case query_type::kReinit: {
      // Cleared first, so a failed reinitialisation leaves the dispatcher marked as not
      // initialised.
      initialised_.store(0);
      const int32_t result = ReinitDispetcher(record);
      if (result != 0) return result;
      initialised_.store(1);
      NumberEngines();
      return 0;
    }
    case query_type::kCancel:
    case query_type::kCancelInternal: {
      if (record == nullptr) return -1;
      const auto* posted = static_cast<const sCancel*>(record);
      CancelAll(sCancel(posted->stopRecover, posted->stopParse));
      return 0;
    }
    case query_type::kFilter: {
      if (record == nullptr) return -1;
      uint32_t words[2];
      std::memcpy(words, record, sizeof words);
      std::lock_guard guard(queueLock_);
      // The low word comes first: words 0x10 and 0x1 give 0x100000010. The cast must precede the
      // shift, as shifting a 32-bit value by 32 is undefined.
      folderFilter_ = static_cast<uint64_t>(words[1]) << 32 | words[0];
      queue_.FreeByColor(folderFilter_);
      return 0;
    }
    case query_type::kIcons:
    case query_type::kTreeRoot:
      // The outcome of Execute is not looked at, so these queries count as handled.
      query->Execute(nullptr);
      return 0;
    case query_type::kSetTimeout: {
      if (record == nullptr) return -1;
      uint32_t delay;
      std::memcpy(&delay, record, sizeof delay);
      retryDelay_.store(delay);
      return 0;
    }
    default:
      return -1;
  }
}

int32_t xDispetcher::ReinitDispetcher(void* record) { return InitDispetcher(record, true); }

}  // namespace salvor
