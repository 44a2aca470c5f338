// The scripted parse engine: the seven exports of the engine contract, each doing what
// the scenario says. RunUGParse and SaveUGFile read the scenario named by their source
// path; the exports that receive no path read the one named by SALVOR_SCRIPTED_ENV.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "call_log.h"
#include "contract/engine_exports.h"
#include "contract/engine_extensions.h"
#include "engine_paths.h"
#include "platform/fault_injection.h"
#include "platform/path.h"
#include "platform/utf8.h"
#include "save_timing.h"
#include "save_writer.h"
#include "scenario.h"

namespace scripted {
namespace {

// Guards the cached scenario and the three row stores below. It is not recursive, so code that
// holds it must not call ScenarioFor, which takes it again.
std::mutex g_lock;
std::u16string g_cachedPath;
// Shared, not copied: a save must not cost a copy of every step of a large scenario.
std::shared_ptr<const Scenario> g_cached;
// The progress rows of the last parse: the plug-in keeps their address until the
// next parse, so they live until then.
std::deque<std::vector<ProgressRow>> g_rows;
// Deques, because adding at the end of a deque leaves existing elements where they are. A vector
// would move its strings as it grew, and a short text kept inside the string object would change
// its address under the rows that point to it.
std::deque<std::u16string> g_rowNames;
std::deque<uint64_t> g_rowBytes;

// What the last save on this thread did, for KqLastSave.
struct LastSave {
  std::u16string path;
  // The rule's reason text, or "cancelled" when the write was cancelled.
  std::u16string reason;
};
// Kept per thread in a map, not in a thread_local: a thread_local with a destructor
// would keep the module from being unloaded, and the save timings are written at unload.
std::mutex g_lastSaveLock;
std::unordered_map<std::thread::id, LastSave> g_lastSaves;

// Replaces the whole entry of the calling thread, so no path or reason of an earlier save is left
// beside the new one.
void SetLastSave(LastSave save) {
  std::lock_guard<std::mutex> hold(g_lastSaveLock);
  g_lastSaves[std::this_thread::get_id()] = std::move(save);
}

// Returns a copy, so the caller can read it after the lock is released. A thread that has saved
// nothing gets empty texts.
LastSave LastSaveOfThisThread() {
  std::lock_guard<std::mutex> hold(g_lastSaveLock);
  const auto it = g_lastSaves.find(std::this_thread::get_id());
  return it == g_lastSaves.end() ? LastSave{} : it->second;
}

// Atomic, so the sink can be set on one thread while a parse reads it on another. Null means that
// problems are not reported.
std::atomic<KqProblemFn> g_problemSink{nullptr};

// The scenario's faults, armed each time the scenario is read (at a parse, at the first
// save from a source not parsed); a test learns from the call log that the first of them
// struck (a fault that strikes unseen is what it looks for).
std::atomic<int> g_faultCall{-1};
std::atomic<bool> g_faultTold{false};

void ArmFaults(const Scenario& scenario) {
  salvor::os::ClearInjectedFaults();
  g_faultTold = false;
  g_faultCall = scenario.faults.empty() ? -1 : static_cast<int>(scenario.faults.front().call);
  for (const FaultSpec& f : scenario.faults) salvor::os::FailNthCall(f.call, f.n, f.error);
}

void TellStruckFault(const std::u16string& log) {
  const int call = g_faultCall.load();
  if (call >= 0 && salvor::os::InjectedFaultFired(static_cast<salvor::os::FileCall>(call)) && !g_faultTold.exchange(true))
    LogCall(log, "fault struck");
}

// Lets the log tell a null pointer from an empty text.
std::string Utf8(const char16_t* text) { return text ? salvor::Utf16ToUtf8(text) : std::string("(null)"); }

std::string HexOf(const uint8_t* data, uint32_t length) {
  std::string out;
  char two[3];
  for (uint32_t i = 0; i < length; ++i) {
    std::snprintf(two, sizeof two, "%02x", data[i]);
    out += two;
  }
  return out;
}

// The scenario for a source path, read again at every parse and kept for the saves;
// null when it cannot be read.
std::shared_ptr<const Scenario> ScenarioFor(const std::u16string& path, bool reread) {
  std::lock_guard<std::mutex> hold(g_lock);
  if (reread || !g_cached || g_cachedPath != path) {
    std::string error;
    std::optional<Scenario> read = ReadScenario(path, &error);
    g_cached = read ? std::make_shared<const Scenario>(std::move(*read)) : nullptr;
    g_cachedPath = path;
    if (!g_cached) std::fprintf(stderr, "scripted engine: %s\n", error.c_str());
    if (g_cached) ArmFaults(*g_cached);
  }
  return g_cached;
}

// Reads the variable and the file at each call, without a cache. An unset or empty variable, or a
// file that cannot be read, gives a default scenario, so the exports still have values to return.
Scenario EnvironmentScenario() {
  const char* path = std::getenv("SALVOR_SCRIPTED_ENV");
  if (path == nullptr || *path == 0) return Scenario{};
  std::string error;
  auto s = ReadScenario(salvor::Utf8ToUtf16(path), &error);
  if (!s) {
    std::fprintf(stderr, "scripted engine: %s\n", error.c_str());
    return Scenario{};
  }
  return *s;
}

std::u16string CallLogOf(const Scenario& s) { return s.callLog.empty() ? EnvironmentScenario().callLog : s.callLog; }

// Copies a text into a record's field; a text as long as the field fills it without a
// terminator, so the plug-in's bounds are put to the test.
template <typename Char, size_t N>
void Fill(Char (&field)[N], const std::basic_string<Char>& text) {
  // A longer text is cut: with a field of 8, a text of 5 is ended at index 5, while texts of 8 and
  // 12 both fill the field.
  const size_t n = std::min(N, text.size());
  std::copy(text.begin(), text.begin() + n, field);
  if (n < N) field[n] = 0;
}

bool WaitForCancel(const uint8_t* cancel, uint32_t timeoutMs) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // The flag is tested before the clock, so a cancel that is already set is seen even with a
  // timeout of 0.
  while (!KqCancelRequested(cancel)) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// The name and the data handed out are locals of this call, so the callback must copy what it
// wants to keep. A step without a name or data gives a null pointer, which differs from an empty
// one.
void ReportElement(const ElementStep& step, ElementAddedFn elementAdded, const std::u16string& log) {
  UGElement e{};
  std::u16string name = step.name.value_or(u"");
  e.name = step.name ? name.c_str() : nullptr;
  Fill(e.attributes, step.attributes);
  Fill(e.created, step.created);
  Fill(e.modified, step.modified);
  e.type = step.type;
  e.id = step.id;
  e.parentId = step.parentId;
  e.volumeId = step.volumeId;
  e.size = step.size;
  e.engineValueA = step.valueA;
  e.engineValueB = step.valueB;
  e.engineValueC = step.valueC;
  std::vector<uint8_t> data = step.data.value_or(std::vector<uint8_t>());
  e.engineData = step.data ? data.data() : nullptr;
  // A length given in the step takes precedence over the number of bytes the step holds.
  e.engineDataLength = step.dataLength.value_or(static_cast<uint32_t>(data.size()));
  if (elementAdded != nullptr) elementAdded(&e);
  // Logged from the record after the callback has returned, so ids that the callback wrote into it
  // are the ones that appear.
  LogCall(log, "ElementAdded " + Utf8(e.name) + " -> id=" + std::to_string(static_cast<int64_t>(e.id)) +
                   " parent=" + std::to_string(static_cast<int64_t>(e.parentId)));
}

// The caller holds g_lock. Rows, names and byte count go into the global stores first, and the
// callback then gets pointers into them.
void ReportRows(const RowsStep& step, ProgressRowsFn progressRows) {
  std::vector<ProgressRow>& rows = g_rows.emplace_back();
  for (const ScenarioRow& wanted : step.rows) {
    ProgressRow row{};
    row.name = g_rowNames.emplace_back(wanted.name).c_str();
    row.value = wanted.value;
    row.threshold = wanted.threshold;
    rows.push_back(row);
  }
  const uint64_t* bytes = step.bytes ? &g_rowBytes.emplace_back(*step.bytes) : nullptr;
  // Added after the row names, so that back() below is this text and not the name of the last row.
  g_rowNames.emplace_back(step.text);
  if (progressRows != nullptr) {
    progressRows(g_rowNames.back().c_str(), static_cast<uint8_t>(step.percent), rows.empty() ? nullptr : rows.data(),
                 static_cast<uint8_t>(rows.size()), bytes);
  }
}

}  // namespace
}  // namespace scripted

using namespace scripted;

extern "C" {

void SALVOR_CDECL SetSearchOrphanedFolders(int32_t search) {
  LogCall(EnvironmentScenario().callLog, "SetSearchOrphanedFolders " + std::to_string(search));
}

void SALVOR_CDECL UseExternStatusStrings(int32_t use) {
  LogCall(EnvironmentScenario().callLog, "UseExternStatusStrings " + std::to_string(use));
}

int32_t SALVOR_CDECL RunUGParse(const char16_t* sourcePath, const char16_t* productKey, ElementAddedFn elementAdded,
                                const uint8_t* cancel, int32_t passThrough, ProgressChangedFn progressChanged,
                                StatusTextFn statusText, ProgressRowsFn progressRows) {
  const std::u16string source = sourcePath ? sourcePath : u"";
  {
    // Ends the life of everything the previous parse handed out. The block releases the lock
    // before ScenarioFor takes it.
    std::lock_guard<std::mutex> hold(g_lock);
    g_rows.clear();
    g_rowNames.clear();
    g_rowBytes.clear();
  }
  // Always read again, so an edited scenario takes effect at the next parse; the saves that follow
  // use the copy cached here.
  const std::shared_ptr<const Scenario> scenario = ScenarioFor(source, true);
  const std::u16string log = scenario ? CallLogOf(*scenario) : EnvironmentScenario().callLog;
  LogCall(log, "RunUGParse source=" + Utf8(sourcePath) + " key=" + Utf8(productKey) +
                   " pass=" + std::to_string(passThrough));
  if (!scenario) return 0;
  for (const Step& step : scenario->steps) {
    // Only the remaining steps are skipped: a cancelled parse still returns the scenario's result.
    if (KqCancelRequested(cancel)) break;  // the engine stops at the next step
    switch (step.kind) {
      case Step::Element: ReportElement(step.element, elementAdded, log); break;
      case Step::Percent:
        if (progressChanged != nullptr) progressChanged(step.percent);
        break;
      case Step::Status:
        if (statusText != nullptr) statusText(step.text.c_str());
        break;
      case Step::Rows: {
        // The lock stays held during the callback, so the callback must not call RunUGParse or
        // SaveUGFile on this thread: both need g_lock.
        std::lock_guard<std::mutex> hold(g_lock);
        ReportRows(step.rows, progressRows);
        break;
      }
      case Step::Delay: std::this_thread::sleep_for(std::chrono::milliseconds(step.ms)); break;
      // Whether the cancel came or the time ran out is not looked at here; the test before the
      // next step decides.
      case Step::WaitCancel: WaitForCancel(cancel, step.ms); break;
      case Step::Problem:
        // Loaded once, so the pointer tested is the pointer called even if the sink is changed
        // meanwhile.
        if (const KqProblemFn sink = g_problemSink.load()) sink(step.text.c_str(), step.reason.c_str());
        break;
    }
  }
  LogCall(log, "RunUGParse returns " + std::to_string(scenario->result));
  return scenario->result;
}

int32_t SALVOR_CDECL SaveUGFile(const char16_t* sourcePath, UGElement* element, const char16_t* outputDirectory,
                                const uint8_t* cancel) {
  const SaveTimer timer;
  SetLastSave(LastSave{});
  if (element == nullptr || outputDirectory == nullptr) return 0;
  const std::shared_ptr<const Scenario> scenario = ScenarioFor(sourcePath ? sourcePath : u"", false);
  const std::u16string log = scenario ? CallLogOf(*scenario) : EnvironmentScenario().callLog;
  const std::u16string name = element->name ? element->name : u"";
  struct Told {
    const std::u16string& log;
    ~Told() { TellStruckFault(log); }
  } told{log};
  if (!log.empty())
    LogCall(log, "SaveUGFile name=" + Utf8(element->name) + " dir=" + Utf8(outputDirectory) +
                   " size=" + std::to_string(element->size) + " created=" + Utf8(element->created) +
                   " modified=" + Utf8(element->modified) + " a=" + std::to_string(element->engineValueA) +
                   " b=" + std::to_string(element->engineValueB) + " c=" + std::to_string(element->engineValueC) +
                   " data=" + (element->engineData ? HexOf(element->engineData, element->engineDataLength) : "(null)"));
  if (!scenario) return 0;
  const SaveRule* found = scenario->SaveRuleFor(name);
  const SaveRule rule = found ? *found : SaveRule{};
  if (rule.delayMs) std::this_thread::sleep_for(std::chrono::milliseconds(rule.delayMs));
  LastSave last{{}, rule.reason};
  if (rule.write) {
    // Only one component inside the given directory, whatever the element says.
    if (!IsOneSafeComponent(name)) {
      LogCall(log, "SaveUGFile refused " + Utf8(element->name));
      SetLastSave(last);
      return 0;
    }
    const WriteOutcome written = WriteContents(outputDirectory, name, rule, rule.size.value_or(element->size), cancel);
    // A part that stays is named, so that what lies there is said.
    const std::u16string left = written.leftBehind.empty() ? u"" : salvor::os::DisplayPath(written.leftBehind);
    if (written.result == WriteResult::Failed) {
      if (last.reason.empty()) last.reason = written.why;
      last.path = left;
      SetLastSave(last);
      return kSaveCannotWrite;
    }
    if (written.result == WriteResult::Cancelled) {
      SetLastSave(LastSave{left, written.why.empty() ? u"cancelled" : u"cancelled; " + written.why});
      return 0;
    }
    // The file made, which a name already taken has made another.
    last.path = salvor::os::DisplayPath(written.written);
  }
  if (rule.reportedPath) last.path = *rule.reportedPath;
  SetLastSave(std::move(last));
  if (rule.waitCancel) WaitForCancel(cancel, 60000);
  if (rule.holdMs) std::this_thread::sleep_for(std::chrono::milliseconds(rule.holdMs));
  return rule.result;
}

uint8_t SALVOR_CDECL GetAssociatedFiles(const char16_t* path, void*) {
  const Scenario env = EnvironmentScenario();
  LogCall(env.callLog, "GetAssociatedFiles path=" + Utf8(path));
  return env.associated;
}

int32_t SALVOR_CDECL KqReadsFolders() {
  const Scenario env = EnvironmentScenario();
  LogCall(env.callLog, "KqReadsFolders");
  return env.readsFolders;
}

int32_t SALVOR_CDECL GetProductCode() {
  const Scenario env = EnvironmentScenario();
  LogCall(env.callLog, "GetProductCode");
  return env.productCode;
}

// Fills at most kMaxDriveEntries entries, so the caller's array must have room for that many. The
// count handed back is the scenario's driveCount when it has one, and may then differ from the
// number of entries filled.
void SALVOR_CDECL GetDrvList(int32_t* driveCount, DriveEntry* firstEntry) {
  const Scenario env = EnvironmentScenario();
  LogCall(env.callLog, "GetDrvList");
  if (driveCount == nullptr || firstEntry == nullptr) return;
  const size_t filled = std::min<size_t>(env.drives.size(), kMaxDriveEntries);
  for (size_t i = 0; i < filled; ++i) {
    const DriveSpec& d = env.drives[i];
    DriveEntry& entry = firstEntry[i];
    entry = DriveEntry{};
    entry.letter = d.letter;
    Fill(entry.typeText, d.type);
    Fill(entry.deviceText, d.device);
    Fill(entry.fileSystem, d.fileSystem);
    entry.size = d.size;
  }
  *driveCount = env.driveCount.value_or(static_cast<int32_t>(filled));
}

// Must be called on the thread that made the save. Each text is cut to its buffer and terminated,
// and a null or zero-sized buffer is skipped. The return value is the full length of the path: a
// path of 20 with pathChars 10 copies 9 characters and returns 20, which shows the cut.
int32_t SALVOR_CDECL KqLastSave(char16_t* path, int32_t pathChars, char16_t* reason, int32_t reasonChars) {
  auto copy = [](const std::u16string& text, char16_t* out, int32_t chars) {
    if (out == nullptr || chars <= 0) return;
    const size_t n = std::min(text.size(), static_cast<size_t>(chars - 1));
    std::copy_n(text.data(), n, out);
    out[n] = 0;
  };
  const LastSave last = LastSaveOfThisThread();
  copy(last.path, path, pathChars);
  copy(last.reason, reason, reasonChars);
  return static_cast<int32_t>(last.path.size());
}

// Null switches the reports off.
void SALVOR_CDECL KqSetProblemSink(KqProblemFn sink) { g_problemSink.store(sink); }

}  // extern "C"
