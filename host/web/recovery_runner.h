// The user's recovery of a selection (or of the whole source) into an output folder: the
// plug-in's selective recovery posted, its account taken into a report as `salvor browse`
// keeps it, the progress told to the page a few times a second (files and bytes done,
// rate, time left), a cancel passed on, and the run's account told at the end.
#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "account_relay.h"
#include "event_bus.h"
#include "kit/browse_session.h"
#include "recovery_gate.h"
#include "run_account.h"

namespace salvor::web {

// Whether a recovery of `sourcePath` may write below `folder`, refused as the recovery
// itself would refuse it: a path that holds a NUL or that, with the dated folder the
// recovery makes, is too long for the system; no folder that exists or can be made; no
// file that can be written in it (or in the nearest folder that exists); less free space
// than a recovery needs. Empty when it may, else why not, in words. Nothing is left
// behind by the check.
std::string OutputFolderRefusal(const std::filesystem::path& folder, std::u16string_view sourcePath);

class RecoveryRunner {
 public:
  RecoveryRunner(kit::BrowseSession& session, AccountRelay& relay, RecoveryGate& gate, EventBus& events);
  ~RecoveryRunner();
  RecoveryRunner(const RecoveryRunner&) = delete;
  RecoveryRunner& operator=(const RecoveryRunner&) = delete;

  // The top-layer marker alone recovers the whole source. False with the reason.
  bool Start(const std::filesystem::path& outDir, const std::vector<uint64_t>& ids, std::string* why);
  bool Cancel();
  bool running() const { return running_.load(); }
  // What the last run ended with (its "recovery-done" event), or null.
  Json LastOutcome() const;
  // The report of the last run, once it has ended with one.
  std::optional<std::filesystem::path> LastReport() const;

 private:
  struct Run;
  void Watch(std::shared_ptr<Run> run);
  static bool Over(const Run& run);
  Json ProgressFacts(const Run& run) const;

  kit::BrowseSession& session_;
  AccountRelay& relay_;
  RecoveryGate& gate_;
  EventBus& events_;
  std::atomic<bool> running_{false};
  std::shared_ptr<Run> current_;
  std::thread watcher_;
  mutable std::mutex mutex_;
  Json lastOutcome_;
  std::optional<std::filesystem::path> lastReport_;
};

}  // namespace salvor::web
