// The browse protocol as our hosts use it, in one place: a source or a drive opened, the
// orphaned-folder question answered, the parse's outcome, folders listed by id, an object
// described, a selection recovered. What the protocol's notices, forms, field labels and
// attribute words mean is known here and nowhere else; `salvor browse` and `salvor serve`
// only present what this answers.
//
// Listings take the plug-in's listing extension (ListFolder) where it has it: the tree
// read at once, without a query per file. Without it they take the protocol: the
// requests 16-21 and their streams of node and item answers.
//
// Every query the plug-in hands over is taken in by a responder on the plug-in's thread;
// callers on any thread wait for what they need. A wait ends when the plug-in has said
// nothing for its limit, or when the interrupt flag is set.
#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "abi/folder_listing.h"
#include "kit/plugin_host.h"
#include "kit/query_records.h"

namespace salvor::kit {

enum class BrowseError {
  NoSource,      // no source is open, or its parse gave no tree
  NotFound,      // no object (or no folder) with that id
  PluginSilent,  // the plug-in stopped answering
  Interrupted,   // the user interrupted the wait
  Refused,       // the plug-in refused the request
  Busy,          // a source is open already, or a recovery runs
};

struct BrowseFailure {
  BrowseError error = BrowseError::PluginSilent;
  std::string why;  // in words, for the user
};

// A value, or the failure that stands for it.
template <typename T>
class [[nodiscard]] BrowseResult {
 public:
  BrowseResult(T value) : value_(std::move(value)) {}  // NOLINT: a value is a success
  BrowseResult(BrowseFailure failure) : failure_(std::move(failure)) {}  // NOLINT
  explicit operator bool() const { return value_.has_value(); }
  T& operator*() { return *value_; }
  const T& operator*() const { return *value_; }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }
  BrowseError error() const { return failure_.error; }
  const std::string& why() const { return failure_.why; }
  const BrowseFailure& failure() const { return failure_; }

 private:
  std::optional<T> value_;
  BrowseFailure failure_;
};
struct Done {};

enum class Phase { Idle, Parsing, Ready, NothingToRecover, EngineFailed, Failed };
// "ready", "nothing", "engine-failed" …
const char* PhaseName(Phase phase);
// What a failed parse says to the user.
std::string PhaseWords(Phase phase);

enum class EntryKind { Volume, File, Folder };

// A volume, folder or file of the source. Ids are the plug-in's node ids, unique in the
// source.
struct BrowseEntry {
  ObjID id;  // as the protocol names it
  EntryKind kind = EntryKind::File;
  uint64_t parent = 0;  // the id of the folder (or volume) that lists it; 1 for volumes
  std::u16string name, extension, sizeText, attributes, created, modified;
  uint64_t size = 0;
  bool hasFolders = false, hasFiles = false;
  std::optional<bool> deleted;  // unknown for a folder whose property table was not asked
  bool carved = false;          // found by its content, its name and place gone
};

// A folder's files as far as they have arrived. Entries live as long as the session and
// never change once complete (a file's modified date may still be filled in).
struct FileListing {
  std::vector<const BrowseEntry*> files;  // in the tree's order
  int32_t expected = -1;                  // the file count, once known
  bool complete = false;
};

// A form the plug-in posted, waiting for an answer.
struct PendingForm {
  uint64_t number = 0;
  std::u16string name;  // the query class
  UserForm form;
};

// What the form that closes a recovery says: the plug-in tells it in words only.
enum class RecoveryEnding {
  Recovered,    // "Recovered N folders, M files into …"
  CannotWrite,  // the output could not be written
  Other,        // it did not start (an output path too long, for one)
};
RecoveryEnding EndingOf(const UserForm& closing);

struct BrowseSessionOptions {
  // The answer to "search for orphaned folders?"; without one the question stays pending.
  std::optional<bool> searchOrphaned;
  // Ends every wait with Interrupted once set.
  const std::atomic<bool>* interrupted = nullptr;
  // How long the plug-in may say nothing before a wait gives up.
  std::chrono::milliseconds silence = std::chrono::seconds(120);
  // The listing extension where the plug-in has it (false: always the protocol).
  bool useListingExtension = true;
  // The protocol's item answers carry no modified date: ask each file's node table for it.
  bool modifiedDates = false;
  // The protocol carries a folder's deleted mark only in its property table: ask it for
  // the first this many sub-folders of a folder listed.
  size_t markedFolders = 500;

  std::function<void(uint32_t percent, const std::u16string& action)> onProgress;
  std::function<void(Phase phase, const std::string& words)> onPhase;
  std::function<void()> onForms;  // the pending forms changed
};

class BrowseSession {
 public:
  // Installs the kit's decoders and a responder for every type they cover, before the
  // host registers.
  BrowseSession(PluginHost& host, BrowseSessionOptions options);
  ~BrowseSession();
  BrowseSession(const BrowseSession&) = delete;
  BrowseSession& operator=(const BrowseSession&) = delete;

  // Starts the parse of an image path, or of the drive chosen in the drive form.
  BrowseResult<Done> OpenSource(const std::u16string& path);
  BrowseResult<UserForm> DriveForm();
  BrowseResult<Done> OpenDrive(const UserForm& answer);
  // Waits for the parse's outcome (Ready, NothingToRecover or EngineFailed), answering
  // the orphaned-folder question as the options say.
  BrowseResult<Phase> AwaitParse();
  // After an opening that failed (Failed, EngineFailed, NothingToRecover): back to Idle,
  // with nothing of that source kept, so that another can be opened. Only while the host
  // is unregistered (no query of the old dispatcher can still arrive).
  BrowseResult<Done> ResetAfterFailedOpening();
  // Whether the phase is the outcome of an opening that gave no tree.
  static bool OpeningFailed(Phase phase);
  Phase phase() const;
  std::string phaseWords() const;  // "ready", "nothing: …"
  std::u16string sourceName() const;
  bool listsThroughExtension() const { return listFolder_ != nullptr; }

  // The volumes (folder 1) or a folder's sub-folders, in the tree's order. Copies: a
  // folder's deleted mark may still arrive while the caller reads it.
  BrowseResult<std::vector<BrowseEntry>> Folders(uint64_t folder);
  // A folder's files; waits until `enough` have arrived, or all of them.
  BrowseResult<FileListing> Files(uint64_t folder, size_t enough = SIZE_MAX);
  // Asks for the sub-folders and files of these folders at once (the protocol answers
  // them in parallel); Folders and Files then wait for each.
  void Prefetch(const std::vector<uint64_t>& folders);
  // The modified dates of every file listed so far that has none yet (the protocol road
  // asks each file's node table; the extension has given them already).
  BrowseResult<Done> FillModifiedDates();
  std::optional<BrowseEntry> Find(uint64_t id) const;
  // The session's own entry, which lives as long as the session; for a host that reads
  // it once its listings (and FillModifiedDates) are complete. Null for an unknown id.
  const BrowseEntry* Entry(uint64_t id) const;

  // The property tables and previews: type 22 for volumes and, for id 1, the source
  // itself; type 23 for files and folders.
  BrowseResult<DataInfo> Describe(uint64_t id);

  // Posts a recovery of these objects (id 1: everything) into `outDir`; the form that
  // closes it goes to `closed` (on the plug-in's thread) instead of the pending forms.
  BrowseResult<Done> StartRecovery(const std::u16string& outDir, const std::vector<uint64_t>& ids,
                                   std::function<void(const UserForm&)> closed);
  // The same, waiting for that closing form.
  BrowseResult<UserForm> Recover(const std::u16string& outDir, const std::vector<uint64_t>& ids);
  void CancelRecovery();  // the recovery's stop: the tree stays open
  void CancelAll();       // the parse's and the recovery's
  void ForgetRecovery();  // its closing form is shown as any other

  std::vector<PendingForm> PendingForms() const;
  // A command one of the form's controls carries (posted as the protocol does), or 0 to
  // dismiss it.
  BrowseResult<Done> AnswerForm(uint64_t number, int32_t command);

 private:
  struct FolderState {
    std::vector<uint64_t> folders, files;
    bool foldersAsked = false, foldersClosed = false, filesAsked = false, filesClosed = false;
    int32_t folderCount = -1, fileCount = -1;
    size_t marksAsked = 0;  // sub-folders whose property table was asked
    uint32_t nextPosition = 0;  // the extension: where the next page of files starts
    bool listed = false;        // the extension: every file is in
  };
  using Lock = std::unique_lock<std::mutex>;

  void Take(const QuerySnapshot& q);
  void TakeNode(const NodeInfo& node);
  void TakeItem(const ItemInfo& item);
  void TakeListed(const abi::ListedEntry& e);
  void TakeForm(const QuerySnapshot& q, const UserForm& form);
  void TakeNotice(const QuerySnapshot& q, const Notify& notice);
  void SetPhase(Phase phase);
  BrowseResult<Done> Opening();
  BrowseResult<Done> FailOpening(const std::string& why);
  // Waits until `done` holds; a failure when the plug-in falls silent or the user interrupts.
  BrowseResult<Done> WaitFor(Lock& lock, const std::function<bool()>& done);
  BrowseResult<Done> Usable(const Lock& lock) const;
  const BrowseEntry* FolderNamed(uint64_t folder) const;
  void AskFolders(Lock& lock, uint64_t folder);
  void AskFiles(Lock& lock, uint64_t folder);
  // The extension: reads up to `count` children of `what` from position `first`; `*next`
  // becomes the position after the last one read.
  BrowseResult<Done> ListPage(Lock& lock, uint64_t folder, uint32_t what, uint32_t first, uint32_t count,
                              int32_t* total, uint32_t* next);
  BrowseResult<std::vector<BrowseEntry>> FoldersThroughExtension(Lock& lock, uint64_t folder);
  BrowseResult<FileListing> FilesThroughExtension(Lock& lock, uint64_t folder, size_t enough);
  void MarkFolders(Lock& lock, uint64_t folder);
  FileListing Snapshot(uint64_t folder) const;

  // What the responders reach the session through: a responder the host has already
  // picked up may still run while the session is destroyed, and then finds none.
  struct Gate {
    std::mutex mutex;
    std::condition_variable idle;
    BrowseSession* session = nullptr;
    int running = 0;
  };

  PluginHost& host_;
  BrowseSessionOptions options_;
  std::shared_ptr<Gate> gate_;
  abi::ListFolderFn listFolder_ = nullptr;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  uint64_t news_ = 0;  // queries taken in: a wait that sees this grow starts its silence again
  Phase phase_ = Phase::Idle;
  std::u16string source_;
  std::string failedWords_;  // why the opening failed
  bool rootClosed_ = false;
  std::map<uint64_t, BrowseEntry> objects_;
  std::map<uint64_t, FolderState> folders_;
  std::map<std::pair<int32_t, uint64_t>, DataInfo> described_;
  std::vector<PendingForm> forms_;
  std::optional<UserForm> driveForm_;
  uint64_t nextForm_ = 1;
  std::function<void(const UserForm&)> recoveryClosed_;
  // One listing call at a time: two pages of one folder must not interleave.
  std::mutex listing_;
};

}  // namespace salvor::kit
