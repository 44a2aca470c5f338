/*
 * Runs one recovery at a time for the page and follows it to its end. Start checks the folder,
 * takes the gate, routes the account events into a shared Run and posts the recovery; a watcher
 * thread then publishes progress until the closing form, the account or a long silence ends the
 * run. The watcher finishes the report, stores the outcome, gives the gate back and announces the
 * end. The Run has its own mutex for what the callbacks and the watcher share, while the runner's
 * mutex guards the current run and the last results.
 */
#include "recovery_runner.h"

#include "abi/protocol_numbers.h"
#include "abi/recovery_account.h"
#include "platform/file.h"
#include "platform/path.h"
#include "plugin_session.h"
#include "run_summary.h"

namespace salvor::web {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Also how often Watch looks at its time limits, so a limit is noticed up to this much late.
constexpr auto kProgressInterval = std::chrono::milliseconds(250);
// A cancelled run ends without the closing form. The plug-in's account says when it is
// over; one that does not say it ends this long without an account event after the cancel.
constexpr auto kCancelSettle = std::chrono::seconds(5);
// A run the account says has failed: its closing form, with the plug-in's words, follows
// within the dispatcher's next rounds.
constexpr auto kFormAfterEnd = std::chrono::seconds(2);
// Nothing at all from a running recovery for this long: the plug-in stopped answering.
constexpr auto kIdleLimit = std::chrono::seconds(120);

// Joins the text and message controls into one line for the summary; other controls, such as
// buttons, are passed over. A form without such text gives an empty string.
std::string FormWords(const kit::UserForm& form) {
  std::string words;
  for (const kit::Control& c : form.controls) {
    const bool said = c.type == abi::kControlKindText || c.type == abi::kControlKindMessage;
    if (said && !c.text.empty()) words += (words.empty() ? "" : " ") + Utf8Shown(c.text);
  }
  while (!words.empty() && (words.back() == '\n' || words.back() == ' ')) words.pop_back();
  for (char& c : words)
    if (c == '\n') c = ' ';
  return words;
}

// Tenths of a MiB, a need rounded up and a free space down, as the recovery says them.
std::string MiB(uint64_t bytes, bool up) {
  constexpr uint64_t kMiB = 1048576;
  // Adding one less than a MiB before the division rounds up: 1 byte gives 0.1 as a need and 0.0
  // as free space. The product would wrap for counts near the 64-bit limit, but the callers pass
  // just the reserve and a free space below it.
  const uint64_t tenths = (bytes * 10 + (up ? kMiB - 1 : 0)) / kMiB;
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

// Tries a real file, because permission bits alone do not tell of a read-only mount. The clock's
// count in the name makes a clash with an existing file unlikely, which matters since CreateAlways
// would empty that file.
bool CanWriteIn(const fs::path& folder) {
  const fs::path probe = folder / (".salvor-write-probe-" + std::to_string(Clock::now().time_since_epoch().count()));
  os::Result<os::File> file = os::File::Open(probe.u16string(), os::FileAccess::Write, os::FileCreation::CreateAlways);
  if (!file) return false;
  (void)file->Close();  // a probe: that it could be made is the answer
  std::error_code ec;
  fs::remove(probe, ec);
  return true;
}

}  // namespace

// The checks on the path's text come first, so the disk is not touched for a path that could not
// be used anyway.
std::string OutputFolderRefusal(const fs::path& folder, std::u16string_view sourcePath) {
  const std::u16string text = folder.u16string();
  // A NUL would end the path early: the recovery would write somewhere else.
  if (text.find(u'\0') != std::u16string::npos) return "the output folder's path holds a NUL character";
  if (folder.empty() || !folder.is_absolute()) return "the output folder must be a full path";
  // The recovery writes into a dated folder below it, named after the source.
  const std::u16string dated = text + u"/Recovered " + std::u16string(os::SplitPath(sourcePath).name) +
                               std::u16string(os::SplitPath(sourcePath).extension) + u" 30-Sep-27 23.59.59/";
  if (!os::PathFits(text) || !os::PathFits(dated)) return "the output path is too long for this system: " + cli::Utf8(text);
  std::error_code ec;
  fs::path existing = folder;
  // Climbs to the nearest folder that exists: for /media/usb/rescue/new with just /media/usb
  // present, the checks below look at /media/usb. A root is its own parent, which is what ends the
  // climb when nothing exists.
  while (!fs::exists(existing, ec)) {
    if (!existing.has_parent_path() || existing.parent_path() == existing) return "no part of that path exists";
    existing = existing.parent_path();
  }
  if (!fs::is_directory(existing, ec))
    return existing == folder ? "that is a file, not a folder" : cli::Utf8(existing.u16string()) + " is a file, not a folder";
  if (!CanWriteIn(existing)) return "cannot write into " + cli::Utf8(existing.u16string());
  // A system that does not tell its free space is not a reason to refuse.
  if (const auto space = os::FreeSpace(existing.u16string()); space && *space < abi::kOutputFreeSpaceReserve)
    return "not enough free space in " + cli::Utf8(existing.u16string()) + ": " + MiB(abi::kOutputFreeSpaceReserve, true) +
           " MiB needed, " + MiB(*space, false) + " MiB free";
  return {};
}

// One run's state, held by shared pointer in the sink, the closing callback and the watcher, so a
// late callback still finds it alive. The mutex guards the fields that change during the run;
// endedAt means something only once ended is set.
struct RecoveryRunner::Run {
  std::unique_ptr<cli::RunAccount> account;
  fs::path outDir;
  Clock::time_point started = Clock::now();
  std::mutex mutex;
  std::condition_variable changed;
  std::optional<kit::UserForm> closing;
  std::optional<int32_t> ended;  // the account's ending (abi::AccountEnding), once told
  Clock::time_point endedAt;
  bool cancelled = false;
  Clock::time_point lastEvent = Clock::now();
  uint64_t filesTotal = 0, bytesTotal = 0, bytesDone = 0, filesDone = 0;
  bool totalsKnown = false;
  std::string current;
};

RecoveryRunner::RecoveryRunner(kit::BrowseSession& session, AccountRelay& relay, RecoveryGate& gate, EventBus& events)
    : session_(session), relay_(relay), gate_(gate), events_(events) {}

// The watcher uses the session, relay, gate and bus until it is joined, so they must outlive the
// runner. Destroying a thread that is still joinable would end the program.
RecoveryRunner::~RecoveryRunner() {
  if (watcher_.joinable()) {
    Cancel();
    watcher_.join();
  }
}

bool RecoveryRunner::Start(const fs::path& outDir, const std::vector<uint64_t>& ids, std::string* why) {
  if (ids.empty()) {
    *why = "nothing is selected";
    return false;
  }
  if (const std::string refusal = OutputFolderRefusal(outDir, session_.sourceName()); !refusal.empty()) {
    *why = refusal;
    return false;
  }
  if (!relay_.attached()) {
    *why = "this plug-in gives no account of its recoveries";
    return false;
  }
  // From here on each failure must give the gate back, or no later recovery or preview could take
  // it.
  if (!gate_.TryTake()) {
    *why = "a recovery is running already";
    return false;
  }
  // The watcher gives the gate back before it publishes its last event, so it may still be
  // finishing here. Assigning a new thread over a joinable one would end the program.
  if (watcher_.joinable()) watcher_.join();  // the last run's watcher has ended
  auto run = std::make_shared<Run>();
  run->outDir = outDir;
  run->account = std::make_unique<cli::RunAccount>(outDir, true);
  if (!run->account->Prepare(why)) {
    gate_.Give();
    return false;
  }
  // The account takes the event before the lock, so its work does not hold up the watcher or a
  // cancel.
  const AccountRelay::Sink sink = [run](const abi::AccountEvent& e) {
    run->account->Take(e);
    std::lock_guard lock(run->mutex);
    run->lastEvent = Clock::now();
    if (e.kind == abi::kAccountTotals) {
      run->totalsKnown = true;
      run->filesTotal = e.count;
      run->bytesTotal = e.size;
    } else if (e.kind == abi::kAccountFile || e.kind == abi::kAccountLink) {
      // Files that failed count as done too, but their bytes do not: files of 10 and 20 bytes
      // recovered and one of 30 failed make 3 files and 30 bytes.
      ++run->filesDone;
      if (e.status == abi::kAccountRecovered || e.status == abi::kAccountPartial) run->bytesDone += e.size;
      run->current = Utf8Shown(e.sourcePath != nullptr ? e.sourcePath : u"");
    } else if (e.kind == abi::kAccountEnded) {
      run->ended = e.status;
      run->endedAt = Clock::now();
      run->changed.notify_all();
    }
  };
  relay_.ReplayProblems(sink);  // what the parse left out belongs to every run's account
  // Set before the recovery is posted, so that its first events are not missed.
  relay_.SetSink(sink);
  {
    std::lock_guard lock(mutex_);
    current_ = run;
    // The last report stays readable until this run ends and replaces it.
    lastOutcome_ = nullptr;
  }
  running_ = true;
  // The form may arrive before the watcher exists. It is kept in the run, and the watcher tests
  // for it before its first wait.
  const auto recovery = session_.StartRecovery(outDir.u16string(), ids, [run](const kit::UserForm& form) {
    std::lock_guard lock(run->mutex);
    run->closing = form;
    run->changed.notify_all();
  });
  const bool started = static_cast<bool>(recovery);
  if (!started) *why = recovery.why();
  // Undoes the steps above, with the gate last, so that the next holder does not meet this run's
  // sink.
  if (!started) {
    relay_.SetSink(nullptr);
    run->account->DiscardReport();
    running_ = false;
    gate_.Give();
    return false;
  }
  events_.Publish("recovery", ProgressFacts(*run));
  watcher_ = std::thread([this, run] { Watch(run); });
  return true;
}

// True means the cancel was passed on, not that the run is over; Watch decides that. The two
// mutexes are taken one after the other, never nested.
bool RecoveryRunner::Cancel() {
  std::shared_ptr<Run> run;
  {
    std::lock_guard lock(mutex_);
    run = current_;
  }
  if (!run || !running_) return false;
  {
    std::lock_guard lock(run->mutex);
    run->cancelled = true;
    // Starts the settling time at the cancel. Without it a run already quiet for 60 seconds would
    // be given up at once, before the plug-in could report its ending.
    run->lastEvent = Clock::now();
    run->changed.notify_all();
  }
  session_.CancelRecovery();
  return true;
}

Json RecoveryRunner::ProgressFacts(const Run& run) const {
  const double seconds = std::chrono::duration<double>(Clock::now() - run.started).count();
  // The average since the start, not the current speed: 100 MiB in 20 seconds is 5 MiB a second,
  // which leaves 40 seconds for another 200 MiB.
  const double rate = seconds > 0 ? static_cast<double>(run.bytesDone) / seconds : 0;
  Json facts{{"running", true},       {"filesDone", run.filesDone}, {"bytesDone", run.bytesDone},
             {"current", run.current}, {"seconds", seconds},        {"bytesPerSecond", rate},
             {"cancelled", run.cancelled}};
  facts["filesTotal"] = run.totalsKnown ? Json(run.filesTotal) : Json(nullptr);
  facts["bytesTotal"] = run.totalsKnown ? Json(run.bytesTotal) : Json(nullptr);
  // The last test keeps the unsigned subtraction from wrapping when more bytes were done than
  // announced.
  facts["secondsLeft"] = run.totalsKnown && rate > 0 && run.bytesTotal >= run.bytesDone
                             ? Json(static_cast<double>(run.bytesTotal - run.bytesDone) / rate)
                             : Json(nullptr);
  return facts;
}

// Over without its closing form: cancelled (none comes), or failed and the form is late.
bool RecoveryRunner::Over(const Run& run) {
  if (!run.ended) return false;
  if (*run.ended == abi::kEndedCancelled) return true;
  // An account that says finished does not end the wait, as the closing form is still due; the
  // idle limit covers one that never comes. A failure at second 10 counts as over after second 12.
  return *run.ended != abi::kEndedFinished && Clock::now() - run.endedAt > kFormAfterEnd;
}

void RecoveryRunner::Watch(std::shared_ptr<Run> run) {
  std::unique_lock lock(run->mutex);
  for (;;) {
    run->changed.wait_for(lock, kProgressInterval, [&] { return run->closing.has_value() || Over(*run); });
    if (run->closing || Over(*run)) break;
    const auto quiet = Clock::now() - run->lastEvent;
    // Quiet counts from the last account event or cancel, so a cancelled run that still reports
    // files is waited for.
    if ((run->cancelled && quiet > kCancelSettle) || quiet > kIdleLimit) break;
    const Json facts = ProgressFacts(*run);
    // Published without the lock, so the bus cannot hold up the callbacks that need it.
    lock.unlock();
    events_.Publish("recovery", facts);
    lock.lock();
  }
  // Copied under the lock, since a callback may still change the run afterwards.
  const std::optional<kit::UserForm> closing = run->closing;
  const bool cancelled = run->cancelled || run->ended == abi::kEndedCancelled;
  const Json last = ProgressFacts(*run);
  lock.unlock();
  // A form that comes after this is shown as any other instead of being kept for a run that is
  // over.
  if (!closing) session_.ForgetRecovery();
  relay_.SetSink(nullptr);

  const std::string said = closing ? FormWords(*closing) : std::string();
  const kit::RecoveryEnding closingSays = closing ? kit::EndingOf(*closing) : kit::RecoveryEnding::Other;
  const bool cannotWrite = closingSays == kit::RecoveryEnding::CannotWrite;
  // A cancel outranks a write failure. All else, including silence and a failure the account told,
  // counts as Finished here, so the tally and the plug-in's words carry the difference.
  const cli::RunEnding ending = cancelled ? cli::RunEnding::Cancelled
                                : cannotWrite ? cli::RunEnding::OutputFailed
                                              : cli::RunEnding::Finished;
  std::string reportFailure;
  const auto report = run->account->FinishReport(&reportFailure);
  const cli::AccountTally tally = run->account->Tally();
  const bool finished = closingSays == kit::RecoveryEnding::Recovered;
  // The plug-in's words join the summary unless its form says the recovery succeeded.
  const cli::RunOutcome outcome = cli::SummarizeRun(tally, ending, cli::Utf8(run->outDir.u16string()), reportFailure,
                                                    finished ? std::string() : said);
  // The summary is the command's; here the run was stopped with the page's button.
  std::string summary = outcome.text;
  for (size_t at; (at = summary.find("before Ctrl-C")) != std::string::npos;)
    summary.replace(at, 13, "before it was cancelled");
  // Starts from the last progress facts, so the page finds the same fields in the closing event.
  Json done = last;
  done["running"] = false;
  done["ending"] = ending == cli::RunEnding::Cancelled ? "cancelled" : ending == cli::RunEnding::OutputFailed ? "output-failed" : "finished";
  done["summary"] = summary;
  done["recovered"] = tally.recovered;
  done["partial"] = tally.partial;
  done["notRecovered"] = tally.notRecovered;
  done["foldersNotMade"] = tally.foldersNotMade;
  done["allWhole"] = tally.AllWhole();
  done["outputFolder"] = cli::Utf8(tally.outputFolder.u16string());
  done["report"] = report ? Json(cli::Utf8(report->u16string())) : Json(nullptr);
  done["pluginWords"] = said;
  {
    // Stored before running_ drops and the event goes out, so a page that reacts to either can
    // already read the outcome.
    std::lock_guard guard(mutex_);
    lastOutcome_ = done;
    lastReport_ = report;
  }
  running_ = false;
  // Comes after the sink was taken off; in the other order, a sink set by the next holder could be
  // cleared here.
  gate_.Give();
  events_.Publish("recovery-done", done);
}

// Null before the first run has ended and again from the start of a new run until its end.
Json RecoveryRunner::LastOutcome() const {
  std::lock_guard lock(mutex_);
  return lastOutcome_;
}

std::optional<fs::path> RecoveryRunner::LastReport() const {
  std::lock_guard lock(mutex_);
  return lastReport_;
}

}  // namespace salvor::web
