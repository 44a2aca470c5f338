// A host that keeps what it is handed and a dispatcher with the plug-in's engines on one
// parsed hierarchy: a browse session over the dispatcher's threads, for the browse
// integration test and the browse benchmark.
#pragma once
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "abi/query_types.h"
#include "dispatcher/dispetcher.h"
#include "handlers/bak_factory.h"
#include "queries/count_queries.h"
#include "queries/data_queries.h"
#include "queries/item_queries.h"
#include "queries/node_queries.h"
#include "queries/notify_query.h"
#include "queries/object_queries.h"
#include "source/bak_engine.h"
#include "source/dll_connector.h"
#include "source/preview_file.h"
#include "tree/bak_hierarchy.h"

namespace salvor::browsesession {

// What the host kept of one query it was handed.
struct Seen {
  int32_t type = 0;
  uint8_t state = 0;
  std::u16string name;     // node name, item text
  sObjID id;               // node or item identifier, closing record
  int32_t count = 0;       // count answers, notice code
  std::vector<std::u16string> fields;
  std::vector<int32_t> views;
  std::u16string preview;  // the first text view
  std::vector<std::u16string> firstColumn;
};

class Host {
 public:
  static void SALVOR_CDECL Callback(uint32_t, void* raw) {
    if (Host* host = Instance()) host->Record(static_cast<xBaseQuery*>(raw));
  }
  static Host*& Instance() {
    static Host* host = nullptr;
    return host;
  }

  void Record(xBaseQuery* query) {
    Seen seen;
    seen.type = query->type;
    seen.state = query->State();
    switch (query->type) {
      case query_type::kNode: {
        const sNodeInfo& node = static_cast<qNode*>(query)->record;
        seen.name = node.name.view();
        seen.id = node.info;
        break;
      }
      case query_type::kItem: {
        const sItemInfo& item = static_cast<xItemQuery*>(query)->record;
        seen.name = item.text.view();
        seen.id = item.info;
        for (const sField& field : item.fields) seen.fields.emplace_back(field.text.view());
        break;
      }
      case query_type::kSubCnt:
      case query_type::kItemsCnt:
        seen.count = static_cast<xCountQuery*>(query)->count;
        break;
      case query_type::kDataNode:
      case query_type::kDataItem: {
        const sDataInfo& answer = static_cast<xDataQuery*>(query)->answer;
        for (const sData& view : answer.views) {
          seen.views.push_back(view.m_type);
          if (view.m_type == 8 && seen.preview.empty()) {
            seen.preview.assign(reinterpret_cast<const char16_t*>(view.file.data.data()), view.file.data.size() / 2 - 1);
          }
          for (const auto& row : view.table.rows) seen.firstColumn.emplace_back(row[0].view());
        }
        break;
      }
      case query_type::kNotify:
        seen.count = static_cast<qNotify*>(query)->record.code;
        break;
      case query_type::kNodesReaded:
      case query_type::kItemsReaded:
        seen.id = static_cast<xObjIDQuery*>(query)->record;
        break;
      default: break;
    }
    query->SetState(abi::kDone);
    std::lock_guard hold(lock_);
    ++counts_[seen.type];
    if (keep_) seen_.push_back(seen);
    changed_.notify_all();
  }

  // Waits until `count` queries of `type` were handed over since the last Clear.
  bool WaitForCount(int32_t type, size_t count, int seconds = 120) {
    std::unique_lock hold(lock_);
    return changed_.wait_for(hold, std::chrono::seconds(seconds), [&] { return counts_[type] >= count; });
  }
  // Counts only, for long runs.
  void KeepOnlyCounts() { keep_ = false; }

  // Waits until `enough` holds for what was seen; returns what was seen then.
  std::vector<Seen> WaitUntil(const std::function<bool(const std::vector<Seen>&)>& enough, int seconds = 20) {
    std::unique_lock hold(lock_);
    changed_.wait_for(hold, std::chrono::seconds(seconds), [&] { return enough(seen_); });
    return seen_;
  }
  void Clear() {
    std::lock_guard hold(lock_);
    seen_.clear();
    counts_.clear();
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<Seen> seen_;
  std::map<int32_t, size_t> counts_;
  bool keep_ = true;
};

size_t CountOf(const std::vector<Seen>& seen, int32_t type, uint8_t state = 0) {
  size_t n = 0;
  for (const Seen& s : seen) n += s.type == type && (state == 0 || s.state == state);
  return n;
}
std::vector<Seen> OfType(const std::vector<Seen>& seen, int32_t type) {
  std::vector<Seen> found;
  for (const Seen& s : seen) {
    if (s.type == type) found.push_back(s);
  }
  return found;
}

// The plug-in's engines on one hierarchy and connector, five workers.
class BrowseDispetcher : public xDispetcher {
 public:
  static constexpr int32_t kWorkers = 5;
  BrowseDispetcher(xDllConnector* connector, xBakHierarchy* hierarchy, WString source)
      : xDispetcher(new xBakFactory(), &Host::Callback, 1), connector_(connector), hierarchy_(hierarchy),
        source_(std::move(source)) {
    maxRunning_ = kWorkers;
  }
  ~BrowseDispetcher() override {
    Close();
    preview::RemoveDirectory();  // as the plug-in's closing does
  }
  int32_t InitDispetcher(void*, bool) override {
    std::lock_guard guard(engineLock_);
    while (static_cast<int32_t>(engines_.size()) < maxRunning_) engines_.push_back(MakeEngine());
    if (mainEngine_.load() == nullptr) mainEngine_.store(MakeEngine());
    return 0;
  }
  void Init() {
    InitDispetcher(nullptr, false);
    initialised_.store(1);
    NumberEngines();
  }

 private:
  xEngine* MakeEngine() {
    auto* engine = new xBakEngine(connector_, false, 0);
    engine->hierarchy = hierarchy_;
    engine->SetSource(source_);
    return engine;
  }
  xDllConnector* connector_;
  xBakHierarchy* hierarchy_;
  WString source_;
};

}  // namespace salvor::browsesession
