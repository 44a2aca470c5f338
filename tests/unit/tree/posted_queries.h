// A registered dispatcher whose factory records the progress records the plug-in posts
// through its own posting path (and queues nothing).
#pragma once
#include <mutex>
#include <vector>

#include "abi/query_types.h"
#include "dispatcher/dispetcher.h"
#include "dispatcher/plugin_state.h"
#include "queries/query_factory.h"
#include "records/s_progress.h"
#include "records/s_progress_ex.h"

namespace salvor::testing_support {

// Captures what the plug-in posts so that a test can inspect it without any query running.
// RecordingDispetcher registers itself as the plug-in's dispatcher, its factory copies progress
// records into a shared Posted, and for other types notes just the number. Posting and taking use
// the same lock, as reports may come from several threads. The factory holds a raw pointer, so the
// Posted must outlive the dispatcher.
struct Posted {
  std::mutex lock;
  std::vector<sProgressEx> progressEx;  // type 80
  std::vector<sProgress> shortStatus;   // type 73
  std::vector<uint32_t> otherTypes;

  std::vector<sProgressEx> TakeProgressEx() {
    std::lock_guard hold(lock);
    // The exchange leaves the list empty, so a second call returns only what was posted in
    // between.
    return std::exchange(progressEx, {});
  }
};

class RecordingFactory : public xQueryFactory {
 public:
  explicit RecordingFactory(Posted* posted) : posted_(posted) {}
  xBaseQuery* Create(uint32_t type, const void* record) override {
    std::lock_guard hold(posted_->lock);
    if (type == query_type::kProgressEx)
      posted_->progressEx.push_back(*static_cast<const sProgressEx*>(record));
    else if (type == query_type::kShortStatus)
      posted_->shortStatus.push_back(*static_cast<const sProgress*>(record));
    else posted_->otherTypes.push_back(type);
    return nullptr;
  }
  int32_t CreateList(uint32_t, const void*, std::vector<xBaseQuery*>& list) override {
    list.clear();
    return 0;
  }

 private:
  Posted* posted_;
};

class RecordingDispetcher : public xDispetcher {
 public:
  explicit RecordingDispetcher(Posted* posted) : xDispetcher(new RecordingFactory(posted), nullptr, 0) {
    plugin::SetRegisteredDispetcher(this);
  }
  ~RecordingDispetcher() override {
    // Cleared before Close, so the registered pointer no longer leads here during shutdown.
    plugin::SetRegisteredDispetcher(nullptr);
    Close();
  }
  int32_t InitDispetcher(void*, bool) override { return 0; }
};

}  // namespace salvor::testing_support
