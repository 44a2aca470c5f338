// The host kit: loads a plug-in (and, first, its engine), calls its exports, and receives
// the queries it hands over through the host callback.
//
//   kit::PluginHost host;
//   host.LoadEngine(enginePath);          // by full path, before the plug-in looks for it
//   host.LoadPlugin(pluginPath);
//   host.DllInitialize(u"C:\\work");
//   host.Register();
//   host.Post(query_type::kInit, kit::PostedInit(init));  // records a host posts: kit/posted_*.h
//   auto notice = host.WaitForType(query_type::kNotify, 5000);
//   host.Unregister();
//
// Every query handed over is recorded as a QuerySnapshot and then set Done, unless its
// type is held (then it stays Delivered until SetDone) or a responder decides otherwise.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "abi/plugin_exports.h"
#include "kit/posted_record.h"
#include "kit/query_snapshot.h"
#include "platform/module.h"

namespace salvor::kit {

class PluginHost {
 public:
  // What becomes of a query after the callback has recorded it.
  enum class Disposition { SetDone, Hold };
  // Reads the record (subclass data) of a query of one type while the object is valid.
  using RecordDecoder = std::function<std::any(const void* query)>;
  // Answers a query in the callback (writes answer fields, posts queries …).
  using Responder = std::function<Disposition(void* query, const QuerySnapshot& snapshot)>;

  PluginHost();
  ~PluginHost();  // unregisters when registered; modules stay loaded
  PluginHost(const PluginHost&) = delete;
  PluginHost& operator=(const PluginHost&) = delete;

  // Full paths. The engine is loaded first so the plug-in's own lookup finds it.
  bool LoadEngine(std::u16string_view path);
  // By bare Windows name ("kqdemo.dll"), searched as the plug-in's own lookup searches.
  bool LoadEngineByName(std::u16string_view bareName);
  bool LoadPlugin(std::u16string_view path);
  const std::u16string& lastError() const { return lastError_; }

  // An export of the plug-in by name; null when the plug-in lacks it.
  void* Export(const char* name) const;
  // An export of the engine loaded with LoadEngine; null without one, or when it lacks it.
  void* EngineExport(const char* name) const;
  bool HasEngine() const { return engine_ != nullptr; }
  // Where the loaded engine lies; empty without one.
  std::u16string EnginePath() const;
  bool HasExport(const char* name) const { return Export(name) != nullptr; }
  template <typename Fn>
  Fn ExportAs(const char* name) const {
    return reinterpret_cast<Fn>(Export(name));
  }

  // The exports; each gives nullopt (or false) when the plug-in lacks it.
  std::optional<int32_t> DllInitialize(std::u16string_view workingDirectory);
  std::optional<int32_t> Register();  // RegisterServer with this host's callback and cookie
  std::optional<int32_t> Unregister();
  std::optional<int32_t> Post(int32_t type, const void* record);
  // A record built by the kit (kit/posted_*.h): the plug-in receives the record object.
  std::optional<int32_t> Post(int32_t type, const PostedRecordBase& record) { return Post(type, record.record()); }
  template <typename Record>
  std::optional<int32_t> PostRecord(int32_t type, const Record& record) {
    static_assert(!std::is_base_of_v<PostedRecordBase, Record>, "post a kit record with Post(type, record)");
    return Post(type, &record);
  }
  bool SetLogPath(std::u16string_view path);
  bool SetBreakFlag(const uint8_t* flag);
  bool UseExternStatusStrings(bool use);
  bool SetOutputFormat(std::u16string_view format);

  // The callback and cookie given to RegisterServer (tests may call it themselves).
  abi::HostQueryCallback callback() const;
  uint32_t cookie() const { return cookie_; }

  void SetDecoder(int32_t type, RecordDecoder decoder);
  void SetResponder(int32_t type, Responder responder);
  void Hold(int32_t type);  // queries of this type stay Delivered
  // A host that takes every query in its responders may keep no copies: a long session
  // would otherwise hold one snapshot for every node and item ever answered. Waits and
  // Received then see only held queries.
  void KeepReceived(bool keep);
  void StopHolding(int32_t type);
  // Sets a held query Done. False when it is not held (any more). The plug-in may free a
  // held query itself when it cancels or filters its queue; only finish what it still has.
  bool SetDone(const QuerySnapshot& snapshot);

  // The next query of `type` handed over and not yet taken by a wait, or nullopt when
  // none comes within the timeout.
  std::optional<QuerySnapshot> WaitForType(int32_t type, uint32_t timeoutMs);
  // Waits until the condition holds over everything received so far.
  bool WaitUntil(const std::function<bool(const std::vector<QuerySnapshot>&)>& condition, uint32_t timeoutMs);
  std::vector<QuerySnapshot> Received() const;
  // What was received from the `first`-th hand-over on (counting from 0), in the order
  // received; a caller that keeps the count it has read misses nothing.
  std::vector<QuerySnapshot> ReceivedFrom(size_t first) const;
  // Waits until more than `count` queries were received; false after the timeout.
  bool WaitForMoreThan(size_t count, uint32_t timeoutMs);
  size_t CountOfType(int32_t type) const;

  // Texts and percents the plug-in reported through the DllInitialize callbacks.
  struct Progress {
    std::u16string text;
    uint32_t percent;
  };
  std::vector<std::u16string> StatusTexts() const;
  std::vector<Progress> ProgressReports() const;

 private:
  struct Entry {
    QuerySnapshot snapshot;
    bool taken = false;
  };
  static void SALVOR_CDECL OnQuery(uint32_t cookie, void* query);
  static void SALVOR_CDECL OnStatusText(const char16_t* text);
  static void SALVOR_CDECL OnProgress(const char16_t* text, uint32_t percent);
  void Receive(void* query);

  const uint32_t cookie_;
  os::ModuleHandle engine_ = nullptr;
  os::ModuleHandle plugin_ = nullptr;
  std::u16string lastError_;
  bool registered_ = false;

  mutable std::mutex mutex_;
  std::condition_variable received_;
  std::deque<Entry> entries_;
  std::map<uint64_t, void*> heldObjects_;
  std::map<int32_t, RecordDecoder> decoders_;
  std::map<int32_t, Responder> responders_;
  std::map<int32_t, bool> heldTypes_;
  bool keepReceived_ = true;
  std::vector<std::u16string> statusTexts_;
  std::vector<Progress> progress_;
  uint64_t nextSequence_ = 1;
};

}  // namespace salvor::kit
