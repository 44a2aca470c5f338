#include "interrupt_escalation.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/console.h"
#include "platform/process.h"
#include "plugin_session.h"

namespace salvor::cli {
namespace {

using Clock = std::chrono::steady_clock;

// What the signal handler touches: lock-free atomics only.
std::atomic<uint32_t> g_interrupts{0};
std::atomic<int> g_firstCause{static_cast<int>(os::Interrupt::CtrlC)};
std::atomic<void (*)()> g_askToStop{nullptr};
static_assert(std::atomic<uint32_t>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

void OnInterruptSignal(os::Interrupt kind) {
  if (g_interrupts.fetch_add(1) == 0) g_firstCause.store(static_cast<int>(kind));
  if (auto ask = g_askToStop.load()) ask();
}

// The rest is for ordinary threads. Never destroyed: the watcher reads it until the
// process is gone, exit handlers included.
struct RunState {
  std::mutex lock;
  bool watching = false;
  bool running = false;
  std::string outputFolder;
  std::filesystem::file_time_type started;
  std::string fileBeingSaved;
  std::vector<InterruptEscalation::ForcedEndHook> hooks;
};
RunState& State() {
  static RunState* state = new RunState;
  return *state;
}

// How often the watcher looks at the count: a second Ctrl-C ends the process within this.
constexpr std::chrono::milliseconds kLook{50};
// How long an ending at once looks for the file being written.
constexpr std::chrono::milliseconds kLookForFile{400};

[[noreturn]] void EndAtOnce(bool secondInterrupt) {
  RunState& s = State();
  std::string file, folder;
  std::filesystem::file_time_type started;
  std::vector<InterruptEscalation::ForcedEndHook> hooks;
  {
    std::lock_guard hold(s.lock);
    file = s.fileBeingSaved;
    folder = s.outputFolder;
    started = s.started;
    hooks = s.hooks;
  }
  if (!folder.empty()) {
    bool complete = false;
    const std::filesystem::path newest = InterruptEscalation::NewestFileSince(
        std::filesystem::path(Utf16(folder)), started, Clock::now() + kLookForFile, &complete);
    // Nothing on disk after a full look: the named save had not begun to write.
    if (!newest.empty()) file = Utf8(newest.u16string());
    else if (complete) file.clear();
  }
  // Standard error only: the run's own threads may hold standard output.
  const InterruptCause cause = InterruptEscalation::Cause();
  std::string words = "\nsalvor: ";
  words += secondInterrupt ? "interrupted again: " : std::string("the run did not stop within 5 s of ") + cause.word + ": ";
  words += "stopped at once";
  if (!file.empty()) {
    words += "; the file being written may be incomplete: " + file;
  }
  words += "\n";
  std::fputs(words.c_str(), stderr);
  for (const InterruptEscalation::ForcedEndHook& hook : hooks) hook(file);
  std::fflush(stderr);
  os::EndProcessNow(cause.exitStatus);
}

void Watch() {
  std::optional<Clock::time_point> first;
  for (;;) {
    std::this_thread::sleep_for(kLook);
    const uint32_t count = g_interrupts.load();
    if (count == 0) continue;
    if (!first) first = Clock::now();
    if (count >= 2 || Clock::now() - *first >= kStopGrace) EndAtOnce(count >= 2);
  }
}

}  // namespace

InterruptEscalation::InterruptEscalation(void (*askToStop)(), std::string outputFolder) {
  RunState& s = State();
  bool start = false;
  {
    std::lock_guard hold(s.lock);
    s.running = true;
    s.outputFolder = std::move(outputFolder);
    // A little earlier than now: file times may be coarser than this clock.
    s.started = std::filesystem::file_time_type::clock::now() - std::chrono::seconds(2);
    s.fileBeingSaved.clear();
    s.hooks.clear();
    start = !s.watching;
    s.watching = true;
  }
  g_interrupts.store(0);
  g_firstCause.store(static_cast<int>(os::Interrupt::CtrlC));
  g_askToStop.store(askToStop);
  os::OnInterrupt(&OnInterruptSignal);
  // Detached: it sleeps between looks and the process may end under it at any time.
  if (start) std::thread(&Watch).detach();
}

InterruptEscalation::~InterruptEscalation() {
  RunState& s = State();
  std::lock_guard hold(s.lock);
  s.running = false;
  s.fileBeingSaved.clear();
}

InterruptCause InterruptEscalation::Cause() {
  switch (static_cast<os::Interrupt>(g_firstCause.load())) {
    case os::Interrupt::Terminate: return {"SIGTERM", 143};
    case os::Interrupt::HangUp: return {"SIGHUP", 129};
    case os::Interrupt::CtrlC: break;
  }
  return {"Ctrl-C", 130};
}

std::string InterruptEscalation::StoppedAtOnceWords(const std::string& possiblyIncomplete) {
  return std::string("stopped at once after ") + Cause().word + ": the objects after this row were not recovered" +
         (possiblyIncomplete.empty() ? std::string() : "; the file being written may be incomplete: " + possiblyIncomplete);
}

std::string InterruptEscalation::FileBeingSaved(std::string_view text) {
  constexpr std::string_view kSaving = "Saving file: ";
  if (text.substr(0, kSaving.size()) != kSaving) return std::string();
  text.remove_prefix(kSaving.size());
  // "NAME... (P%) ": the name may itself hold "... (", so the last one ends it.
  const size_t end = text.rfind("... (");
  return std::string(end == std::string_view::npos ? text : text.substr(0, end));
}

std::filesystem::path InterruptEscalation::NewestFileSince(const std::filesystem::path& folder,
                                                          std::filesystem::file_time_type since,
                                                          Clock::time_point deadline, bool* complete) {
  namespace fs = std::filesystem;
  fs::path newest;
  fs::file_time_type newestTime = since;
  *complete = false;
  std::error_code ec;
  fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    if (Clock::now() >= deadline) return newest;
    // Recovered files lie in the volumes' folders of the run's dated folder; what stands
    // in the output folder itself (the report being written, a log) or in the dated folder
    // (the report placed) is the command's own.
    if (it.depth() <= 1 || !it->is_regular_file(ec)) continue;
    const fs::file_time_type written = it->last_write_time(ec);
    if (!ec && written >= newestTime) {
      newestTime = written;
      newest = it->path();
    }
  }
  *complete = true;
  return newest;
}

void InterruptEscalation::NoteProgressText(std::string_view text) {
  std::string name = FileBeingSaved(text);
  if (name.empty()) return;
  RunState& s = State();
  std::lock_guard hold(s.lock);
  if (s.running) s.fileBeingSaved = std::move(name);
}

void InterruptEscalation::OnForcedEnd(ForcedEndHook hook) {
  RunState& s = State();
  std::lock_guard hold(s.lock);
  s.hooks.push_back(std::move(hook));
}

}  // namespace salvor::cli
