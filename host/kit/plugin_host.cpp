#include "kit/plugin_host.h"

#include <algorithm>
#include <atomic>
#include <chrono>

namespace salvor::kit {
namespace {

// The callbacks carry only a 32-bit cookie (and the DllInitialize ones nothing), so the
// hosts of this process are found through one table.
struct HostTable {
  std::mutex mutex;
  std::condition_variable idle;
  std::map<uint32_t, PluginHost*> byCookie;
  PluginHost* textHost = nullptr;  // the host whose DllInitialize was called last
  uint32_t nextCookie = 0x5A100001;
  // Counts the callbacks running in all hosts together, not per host; it changes only under the
  // mutex.
  int callbacksRunning = 0;
};

HostTable& Hosts() {
  static HostTable table;
  return table;
}

constexpr uint8_t kDone = abi::kDone;

// The release store makes what a responder wrote into the query visible to a thread that sees the
// new flag with an acquire load.
void StoreState(void* query, uint8_t state) {
  auto* q = static_cast<abi::QueryView*>(query);
  std::atomic_ref<uint8_t>(q->flag).store(state, std::memory_order_release);
}

}  // namespace

// The cookie is const, so it is drawn in the initializer, under the table lock: the first host
// gets 0x5A100001, the next 0x5A100002. The body then enters the host in the table under that
// cookie.
PluginHost::PluginHost() : cookie_([] {
  HostTable& t = Hosts();
  std::lock_guard lock(t.mutex);
  return t.nextCookie++;
}()) {
  HostTable& t = Hosts();
  std::lock_guard lock(t.mutex);
  t.byCookie[cookie_] = this;
}

// Unregister runs before the table lock is taken, because callbacks need that lock to finish. The
// wait at the end covers callbacks of other hosts too, and a host must not be destroyed inside a
// callback: the count would still include that callback and the wait would not end.
PluginHost::~PluginHost() {
  if (registered_) Unregister();
  HostTable& t = Hosts();
  std::unique_lock lock(t.mutex);
  t.byCookie.erase(cookie_);
  if (t.textHost == this) t.textHost = nullptr;
  // A callback that found this host before it left the table finishes first.
  t.idle.wait(lock, [&] { return t.callbacksRunning == 0; });
}

bool PluginHost::LoadEngine(std::u16string_view path) {
  engine_ = os::LoadModuleFromPath(path);
  if (engine_ == nullptr) lastError_ = os::LastModuleError();
  return engine_ != nullptr;
}

bool PluginHost::LoadEngineByName(std::u16string_view bareName) {
  engine_ = os::LoadModuleByName(bareName);
  if (engine_ == nullptr) lastError_ = os::LastModuleError();
  return engine_ != nullptr;
}

std::u16string PluginHost::EnginePath() const {
  // Every engine has RunUGParse: the module that holds it is the engine's file.
  const void* symbol = os::FindSymbol(engine_, "RunUGParse");
  return symbol != nullptr ? os::ModulePathOf(symbol) : std::u16string();
}

bool PluginHost::LoadPlugin(std::u16string_view path) {
  plugin_ = os::LoadModuleFromPath(path);
  if (plugin_ == nullptr) lastError_ = os::LastModuleError();
  return plugin_ != nullptr;
}

void* PluginHost::Export(const char* name) const { return os::FindSymbol(plugin_, name); }

void* PluginHost::EngineExport(const char* name) const { return os::FindSymbol(engine_, name); }

abi::HostQueryCallback PluginHost::callback() const { return &PluginHost::OnQuery; }

// The host becomes the receiver of texts before the export runs, so texts reported during the call
// already arrive here. The table lock is released first because OnStatusText and OnProgress take
// it, possibly on this same thread.
std::optional<int32_t> PluginHost::DllInitialize(std::u16string_view workingDirectory) {
  auto fn = ExportAs<abi::DllInitializeFn>(abi::kExportDllInitialize);
  if (fn == nullptr) return std::nullopt;
  {
    HostTable& t = Hosts();
    std::lock_guard lock(t.mutex);
    t.textHost = this;
  }
  // A string_view need not end in a null character, so the export gets a terminated copy.
  const std::u16string dir(workingDirectory);
  return fn(dir.c_str(), &PluginHost::OnStatusText, &PluginHost::OnProgress);
}

std::optional<int32_t> PluginHost::Register() {
  auto fn = ExportAs<abi::RegisterServerFn>(abi::kExportRegisterServer);
  if (fn == nullptr) return std::nullopt;
  // Set before the call and whatever it returns, so the destructor unregisters even after a
  // failing result.
  registered_ = true;
  return fn(&PluginHost::OnQuery, cookie_);
}

std::optional<int32_t> PluginHost::Unregister() {
  auto fn = ExportAs<abi::UnRegisterServerFn>(abi::kExportUnRegisterServer);
  if (fn == nullptr) return std::nullopt;
  // Called without mutex_, since a query handed over meanwhile needs that mutex in Receive.
  const int32_t result = fn();
  registered_ = false;
  std::lock_guard lock(mutex_);
  heldObjects_.clear();  // the plug-in has freed every query it had
  return result;
}

std::optional<int32_t> PluginHost::Post(int32_t type, const void* record) {
  auto fn = ExportAs<abi::PostQueryFn>(abi::kExportPostQuery);
  if (fn == nullptr) return std::nullopt;
  return fn(type, const_cast<void*>(record));  // the plug-in copies it, never writes it
}

bool PluginHost::SetLogPath(std::u16string_view path) {
  auto fn = ExportAs<abi::SetLogPathFn>(abi::kExportSetLogPath);
  if (fn == nullptr) return false;
  fn(std::u16string(path).c_str());
  return true;
}

bool PluginHost::SetBreakFlag(const uint8_t* flag) {
  auto fn = ExportAs<abi::SetBreakFlagFn>(abi::kExportSetBreakFlag);
  if (fn == nullptr) return false;
  fn(flag);
  return true;
}

bool PluginHost::UseExternStatusStrings(bool use) {
  auto fn = ExportAs<abi::UseExternStatusStringsFn>(abi::kExportUseExternStatusStrings);
  if (fn == nullptr) return false;
  fn(use ? 1 : 0);
  return true;
}

bool PluginHost::SetOutputFormat(std::u16string_view format) {
  auto fn = ExportAs<abi::SetOutputFormatFn>(abi::kExportSetOutputFormat);
  if (fn == nullptr) return false;
  fn(std::u16string(format).c_str());
  return true;
}

// Replaces an earlier decoder of the type. Receive copies the function out under the lock, so a
// query already being handled keeps the one it found.
void PluginHost::SetDecoder(int32_t type, RecordDecoder decoder) {
  std::lock_guard lock(mutex_);
  decoders_[type] = std::move(decoder);
}

void PluginHost::SetResponder(int32_t type, Responder responder) {
  std::lock_guard lock(mutex_);
  responders_[type] = std::move(responder);
}

void PluginHost::Hold(int32_t type) {
  std::lock_guard lock(mutex_);
  heldTypes_[type] = true;
}

void PluginHost::KeepReceived(bool keep) {
  std::lock_guard lock(mutex_);
  keepReceived_ = keep;
}

// Affects only queries still to come; those already held stay held until SetDone or Unregister.
void PluginHost::StopHolding(int32_t type) {
  std::lock_guard lock(mutex_);
  heldTypes_.erase(type);
}

// The sequence number is the key. The entry leaves the map under the lock before the flag is
// written, so of two calls for one query only the first writes and the second gets false.
bool PluginHost::SetDone(const QuerySnapshot& snapshot) {
  void* object;
  {
    std::lock_guard lock(mutex_);
    auto it = heldObjects_.find(snapshot.sequence);
    if (it == heldObjects_.end()) return false;
    object = it->second;
    heldObjects_.erase(it);
  }
  StoreState(object, kDone);
  return true;
}

// Finding the host and raising the count happen under one lock. The destructor therefore either
// removes the host before it can be found, or sees the count and waits.
void SALVOR_CDECL PluginHost::OnQuery(uint32_t cookie, void* query) {
  if (query == nullptr) return;
  HostTable& t = Hosts();
  PluginHost* host;
  {
    std::lock_guard lock(t.mutex);
    auto it = t.byCookie.find(cookie);
    if (it == t.byCookie.end()) return;  // not ours: leave the query as it is
    host = it->second;
    ++t.callbacksRunning;
  }
  host->Receive(query);
  std::lock_guard lock(t.mutex);
  if (--t.callbacksRunning == 0) t.idle.notify_all();
}

void PluginHost::Receive(void* query) {
  QuerySnapshot snapshot = DecodeQuery(query);
  RecordDecoder decoder;
  Responder responder;
  // The default is Done, a held type changes it to Hold, and a responder's return value overrides
  // both.
  Disposition disposition = Disposition::SetDone;
  {
    std::lock_guard lock(mutex_);
    snapshot.sequence = nextSequence_++;
    if (auto it = decoders_.find(snapshot.type); it != decoders_.end()) decoder = it->second;
    if (auto it = responders_.find(snapshot.type); it != responders_.end()) responder = it->second;
    if (heldTypes_.count(snapshot.type) != 0) disposition = Disposition::Hold;
  }
  // Decoders and responders run without the lock: a responder may post queries, which
  // can call back into this host from another plug-in thread.
  if (decoder) snapshot.record = decoder(query);
  if (responder) disposition = responder(query, snapshot);
  snapshot.held = disposition == Disposition::Hold;
  // Stored only after the decoder and responder are through with the object, because a Done query
  // is the plug-in's again. Nothing below may read it.
  if (!snapshot.held) StoreState(query, kDone);
  std::lock_guard lock(mutex_);
  // The held object and its entry are added under the same lock, so a waiter that gets the
  // snapshot can call SetDone at once.
  if (snapshot.held) heldObjects_[snapshot.sequence] = query;
  if (!keepReceived_ && !snapshot.held) return;
  entries_.push_back({std::move(snapshot), false});
  received_.notify_all();
}

// Entries that arrived before the call count as well, and the oldest untaken one is returned.
// Taking only marks the entry, so Received and CountOfType still include it. A timeout of 0 just
// checks what is there.
std::optional<QuerySnapshot> PluginHost::WaitForType(int32_t type, uint32_t timeoutMs) {
  std::unique_lock lock(mutex_);
  auto untaken = [&] {
    return std::find_if(entries_.begin(), entries_.end(),
                        [&](const Entry& e) { return !e.taken && e.snapshot.type == type; });
  };
  if (!received_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return untaken() != entries_.end(); }))
    return std::nullopt;
  auto it = untaken();
  it->taken = true;
  return it->snapshot;
}

// The condition runs with mutex_ held and on a fresh copy of all the snapshots each time it is
// checked. It must not call methods of this host that lock, as the mutex is not recursive.
bool PluginHost::WaitUntil(const std::function<bool(const std::vector<QuerySnapshot>&)>& condition,
                           uint32_t timeoutMs) {
  std::unique_lock lock(mutex_);
  return received_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
    std::vector<QuerySnapshot> all;
    all.reserve(entries_.size());
    for (const Entry& e : entries_) all.push_back(e.snapshot);
    return condition(all);
  });
}

std::vector<QuerySnapshot> PluginHost::Received() const {
  std::lock_guard lock(mutex_);
  std::vector<QuerySnapshot> all;
  all.reserve(entries_.size());
  for (const Entry& e : entries_) all.push_back(e.snapshot);
  return all;
}

// Entries are only ever appended, so an index stays good for the host's lifetime; a `first` past
// the end gives an empty list.
std::vector<QuerySnapshot> PluginHost::ReceivedFrom(size_t first) const {
  std::lock_guard lock(mutex_);
  std::vector<QuerySnapshot> found;
  for (size_t i = first; i < entries_.size(); ++i) found.push_back(entries_[i].snapshot);
  return found;
}

bool PluginHost::WaitForMoreThan(size_t count, uint32_t timeoutMs) {
  std::unique_lock lock(mutex_);
  return received_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return entries_.size() > count; });
}

size_t PluginHost::CountOfType(int32_t type) const {
  std::lock_guard lock(mutex_);
  return static_cast<size_t>(
      std::count_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.snapshot.type == type; }));
}

// The table lock is held throughout, so the host cannot be destroyed while its list grows. Code
// holding mutex_ must never ask for the table lock, or the two could deadlock.
void SALVOR_CDECL PluginHost::OnStatusText(const char16_t* text) {
  HostTable& t = Hosts();
  std::lock_guard lock(t.mutex);
  if (t.textHost == nullptr) return;
  std::lock_guard hostLock(t.textHost->mutex_);
  t.textHost->statusTexts_.emplace_back(text != nullptr ? text : u"");
}

void SALVOR_CDECL PluginHost::OnProgress(const char16_t* text, uint32_t percent) {
  HostTable& t = Hosts();
  std::lock_guard lock(t.mutex);
  if (t.textHost == nullptr) return;
  std::lock_guard hostLock(t.textHost->mutex_);
  t.textHost->progress_.push_back({text != nullptr ? text : u"", percent});
}

std::vector<std::u16string> PluginHost::StatusTexts() const {
  std::lock_guard lock(mutex_);
  return statusTexts_;
}

std::vector<PluginHost::Progress> PluginHost::ProgressReports() const {
  std::lock_guard lock(mutex_);
  return progress_;
}

}  // namespace salvor::kit
