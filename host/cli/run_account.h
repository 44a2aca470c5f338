// What one recovery did, object by object, as the plug-in's account tells it (the
// extension export SetRecoveryAccount): the counts of the summary and the rows of the
// report. Each file's row has the SHA-256 of the file as it lies on disk just after its
// save: the engine's hash of the bytes it wrote when the event carries one, else a thread
// of the account's own reads the file back (still in the page cache) while the next
// files are saved, taking the events in the order they came. Nothing is learned from a
// look at the output later.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "abi/recovery_account.h"
#include "csv_text.h"
#include "report_file.h"

namespace salvor::cli {

class PluginSession;

// The counts of a run. Files include symbolic links. Texts are as a terminal shows them.
struct AccountTally {
  bool heard = false;  // at least one event arrived
  std::optional<uint64_t> filesToRecover;
  uint64_t recovered = 0, partial = 0, notRecovered = 0, foldersNotMade = 0;
  std::map<std::string, uint64_t> partialReasons, notRecoveredReasons, folderReasons;
  // Partial files with bytes where the image could not be read (its map), and those bytes.
  uint64_t unreadFiles = 0, unreadBytes = 0;
  std::vector<std::pair<std::string, std::string>> skipped;  // the part of the source, and why
  // Parts of the source read only as far as the image goes, and how much is missing: what
  // they list is accounted file by file, so they alone leave the run whole.
  std::vector<std::pair<std::string, std::string>> cutShort;
  // Parts of the source read through a copy of their own, and what was repaired: nothing
  // is missing for them, so they leave the run whole.
  std::vector<std::pair<std::string, std::string>> repaired;
  // The latest object not written, with its reason: what stopped a run that stopped.
  std::string lastFailureWhere, lastFailureReason;
  bool lastFailureWasFolder = false;
  std::filesystem::path outputFolder;  // the run's dated folder, once a path below it was told
  uint64_t hashFailures = 0;           // written files that could not be read back
  uint64_t lostEvents = 0;             // events the account could not take in
  std::string reportFailure;           // why a report row could not be written

  uint64_t FilesTold() const { return recovered + partial + notRecovered; }
  // Files the totals announced that no event accounted for.
  uint64_t Unaccounted() const;
  bool AllWhole() const;
};

class RunAccount {
 public:
  // The report's columns, in order.
  static const std::vector<std::string>& ReportHeader();

  RunAccount(std::filesystem::path outDir, bool hash);
  RunAccount(const RunAccount&) = delete;
  RunAccount& operator=(const RunAccount&) = delete;
  ~RunAccount();

  // Makes the output folder where missing and the report's working file in it: the first
  // sign that the folder cannot be written. False with the reason in words.
  [[nodiscard]] bool Prepare(std::string* why);
  // Sees every event the plug-in delivers, after the account took it in (the progress
  // display). Set before Attach.
  void Watch(std::function<void(const abi::AccountEvent&)> watcher) { watcher_ = std::move(watcher); }
  // Asks the plug-in for its account; false when it has none to give (then no report).
  bool Attach(const PluginSession& session);
  void Detach();
  // Whether the plug-in gave an account (it stays so after Detach).
  bool accounted() const { return accounted_; }

  // One event, as the plug-in's call delivers it.
  void Take(const abi::AccountEvent& event);
  // Every event taken so far is in (the hashes waited for).
  AccountTally Tally();
  // Moves the report into the run's dated folder (the output folder when none was told).
  // `ending`, when given, is the last row's reason: how a run that did not end by itself
  // ended (a row of kind "run", status "incomplete").
  [[nodiscard]] std::optional<std::filesystem::path> FinishReport(std::string* why, const std::string& ending = {});
  // For a process ended at once: places the report as far as it was written, marked
  // incomplete with `why`. Holds what it needs: it may run after the account has gone.
  std::function<void(const std::string& why)> ForcedEndSettlement() const;
  // The last row of a report whose run did not end by itself.
  static std::vector<std::string> IncompleteRow(const std::string& why);
  void DiscardReport();

 private:
  // An event's facts, its texts those of the plug-in's call or of a kept Event: an event
  // that waits for nothing is taken in without a copy.
  struct EventView {
    int32_t kind = 0, status = 0;
    uint64_t size = 0, count = 0;
    bool deleted = false;
    std::u16string_view source, output, reason;
    uint64_t unreadBytes = 0;
  };
  // An event as the account keeps it past the plug-in's call.
  struct Event {
    int32_t kind = 0, status = 0;
    uint64_t size = 0, count = 0;
    bool deleted = false;
    std::u16string source, output, reason;
    std::string digest;  // the engine's, in hexadecimal; empty when it gave none
    uint64_t unreadBytes = 0;

    EventView View() const { return {kind, status, size, count, deleted, source, output, reason, unreadBytes}; }
  };

  static void SALVOR_CDECL OnEvent(void* cookie, const abi::AccountEvent* event);
  // Whether the event's row has a hash: a file written (whole or in part).
  bool HasHash(const EventView& event) const;
  // Whether it is still to be read from the disk: the engine did not say.
  bool NeedsHash(const EventView& event, std::string_view engineDigest) const;
  void Apply(const EventView& event, std::string_view digest, bool hashFailed);
  // The event's row, built in `row_`.
  std::string_view ReportRow(const EventView& event, std::string_view digest);
  void NoteOutputFolder(std::u16string_view outputPath);
  static std::string HashOf(std::u16string_view outputPath, std::vector<char>& buffer);
  void Hash();          // the hashing thread
  void WaitHashed();    // until every queued event is applied
  void StopHashing();

  const std::filesystem::path outDir_;
  const bool hash_;
  abi::SetRecoveryAccountFn setAccount_ = nullptr;
  std::function<void(const abi::AccountEvent&)> watcher_;
  bool accounted_ = false;
  mutable std::mutex mutex_;
  AccountTally tally_;
  CsvRow row_;                // under mutex_, as the next
  std::u16string unescaped_;  // a text of the row with its escaped characters turned back
  std::shared_ptr<ReportFile> report_ = std::make_shared<ReportFile>();
  std::atomic<uint64_t> lost_{0};

  // Events waiting for the hashing thread, which alone reads files back.
  std::mutex queueMutex_;
  std::condition_variable queueChanged_;
  std::deque<Event> queue_;
  bool hashing_ = false;   // the thread holds an event taken off the queue
  bool stopping_ = false;
  std::thread hasher_;
  std::vector<char> hashBuffer_;  // the hashing thread's, one for every file
};

// The folder just below `outDir` that holds `written` (a path as the system spells it),
// or empty when `written` does not lie below `outDir`.
std::filesystem::path FolderBelow(const std::filesystem::path& outDir, std::u16string_view written);

}  // namespace salvor::cli
