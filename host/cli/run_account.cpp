#include "run_account.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <fstream>
#include <iterator>

#include "output_words.h"
#include "platform/escaped_names.h"
#include "platform/path.h"
#include "platform/sha256.h"
#include "plugin_session.h"
#include "shown_text.h"

namespace salvor::cli {

namespace fs = std::filesystem;

namespace {

constexpr size_t kHashBufferSize = 1 << 20;
// Events the hashing thread may lag behind: their files are still in the page cache, and
// a run's queue stays small however slow the output is.
constexpr size_t kMostQueued = 1024;
// The thread is woken for this many waiting events, or looks on its own after the pause:
// waking it for each small file would cost the save more than the hash does.
constexpr size_t kWakeAt = 64;
constexpr std::chrono::milliseconds kHashPause{5};

std::u16string_view TextOf(const char16_t* text) { return text != nullptr ? std::u16string_view(text) : u""; }

const char* KindWord(int32_t kind) {
  switch (kind) {
    case abi::kAccountFile: return "file";
    case abi::kAccountLink: return "link";
    case abi::kAccountFolder: return "folder";
    case abi::kAccountProblem: return "source part";
    default: return "other";
  }
}

const char* StatusWord(int32_t status) {
  switch (status) {
    case abi::kAccountRecovered: return "recovered";
    case abi::kAccountPartial: return "partial";
    case abi::kAccountNotRecovered: return "not recovered";
    case abi::kAccountSkipped: return "skipped";
    case abi::kAccountRepaired: return "repaired";
    default: return "unknown";
  }
}

// A path as the report and the summary show it: without the long-path prefix, which
// only the Windows calls need.
std::u16string_view OnDisk(std::u16string_view path) { return os::WithoutLongPathPrefix(path); }

// Brings a folder to one spelling for FolderBelow: "out/" has no file name after normalizing and
// becomes "out", while a root such as "/" stays.
fs::path Normal(const fs::path& path) {
  fs::path normal = path.lexically_normal();
  if (!normal.has_filename() && normal.has_parent_path() && normal != normal.root_path()) normal = normal.parent_path();
  return normal;
}

}  // namespace

// Zero while no total is known, and also when more files were told than announced: 10 announced
// and 7 told give 3, but 12 told give 0, where the unsigned subtraction alone would wrap to a huge
// number.
uint64_t AccountTally::Unaccounted() const {
  return filesToRecover && *filesToRecover > FilesTold() ? *filesToRecover - FilesTold() : 0;
}

// Failed hashes and a failed report row do not count here: the recovered files can be whole
// without them.
bool AccountTally::AllWhole() const {
  return partial == 0 && notRecovered == 0 && foldersNotMade == 0 && skipped.empty() && Unaccounted() == 0 &&
         lostEvents == 0;
}

fs::path FolderBelow(const fs::path& outDir, std::u16string_view written) {
  fs::path path;
  try {
    path = Normal(fs::path(std::u16string(OnDisk(written))));
  } catch (const std::exception&) {
    return {};  // not a path this system can spell
  }
  const fs::path base = Normal(outDir);
  // For "/out" and "/out/Recovered X/a/b.txt" the relative path is "Recovered X/a/b.txt", and its
  // first part gives "/out/Recovered X". A path outside begins with ".." and the folder itself is
  // "."; both give an empty result.
  const fs::path relative = path.lexically_relative(base);
  if (relative.empty() || *relative.begin() == "." || *relative.begin() == "..") return {};
  return base / *relative.begin();
}

const std::vector<std::string>& RunAccount::ReportHeader() {
  static const std::vector<std::string> header = {"kind",   "source_path", "output_path", "size",
                                                  "deleted", "status",     "reason",      "sha256"};
  return header;
}

RunAccount::RunAccount(fs::path outDir, bool hash) : outDir_(std::move(outDir)), hash_(hash) {}

RunAccount::~RunAccount() {
  Detach();
  StopHashing();
  // A forced-end hook may hold the report past the account: a working file never placed
  // goes now, as it would with the account.
  report_->Discard();
}

bool RunAccount::Prepare(std::string* why) {
  std::error_code made;
  fs::create_directories(outDir_, made);
  std::error_code looked;
  if (!fs::is_directory(outDir_, looked)) {
    // The reason is the refused creation's, not the missing folder's that follows from it.
    const fs::file_status own = fs::symlink_status(outDir_, looked);
    const std::error_code& ec = made ? made : looked;
    std::string reason = ErrorWords(ec);
    if (fs::is_symlink(own)) {
      std::error_code unread;
      const fs::path target = fs::read_symlink(outDir_, unread);
      reason = "it is a symbolic link to " + (unread ? std::string("a path that cannot be read") : Utf8(target.u16string())) +
               (fs::exists(outDir_, looked) ? ", which is not a folder" : ", which does not exist");
    } else if (fs::exists(own) || !ec) {
      reason = "a file has its name";
    }
    *why = "cannot make the output folder " + Utf8(outDir_.u16string()) + ": " + reason;
    return false;
  }
  return report_->Open(outDir_, ReportHeader(), why);
}

bool RunAccount::Attach(const PluginSession& session) {
  setAccount_ = session.Export<abi::SetRecoveryAccountFn>(abi::kExportSetRecoveryAccount);
  if (setAccount_ == nullptr) {
    report_->Discard();
    return false;
  }
  setAccount_(&RunAccount::OnEvent, this);
  accounted_ = true;
  return true;
}

void RunAccount::Detach() {
  if (setAccount_ == nullptr) return;
  // The plug-in lets go first; with the hashing stopped before that, new events would be hashed on
  // the plug-in's own thread.
  setAccount_(nullptr, nullptr);
  setAccount_ = nullptr;
  // A call that was already under way has queued its event: the hashes are waited for.
  StopHashing();
}

void RunAccount::StopHashing() {
  {
    // The flag is set under the lock, so the thread cannot miss it between its check and its wait.
    // The join below comes after the lock is released, since the thread needs it to drain the
    // queue.
    std::lock_guard hold(queueMutex_);
    stopping_ = true;
  }
  queueChanged_.notify_all();
  if (hasher_.joinable()) hasher_.join();
}

void SALVOR_CDECL RunAccount::OnEvent(void* cookie, const abi::AccountEvent* event) {
  auto* account = static_cast<RunAccount*>(cookie);
  if (account == nullptr) return;
  // The layout grows only by appending: an event smaller than the first version is not
  // one we can read (Take reads the appended fields only where the event has them).
  if (event == nullptr || event->structSize < abi::kAccountEventFirstSize) {
    ++account->lost_;
    return;
  }
  try {
    account->Take(*event);
  } catch (...) {
    ++account->lost_;  // nothing may cross back into the plug-in
    return;
  }
  try {
    if (account->watcher_) account->watcher_(*event);
  } catch (...) {
    // A display that failed to draw leaves the account as it is.
  }
}

void RunAccount::NoteOutputFolder(std::u16string_view outputPath) {
  if (!tally_.outputFolder.empty() || outputPath.empty()) return;
  tally_.outputFolder = FolderBelow(outDir_, outputPath);
  if (!tally_.outputFolder.empty()) report_->SetFolder(tally_.outputFolder);
}

std::string RunAccount::HashOf(std::u16string_view outputPath, std::vector<char>& buffer) {
  std::ifstream in;
  try {
    in.open(fs::path(std::u16string(outputPath)), std::ios::binary);
  } catch (const std::exception&) {
  }
  if (!in) return {};
  if (buffer.empty()) buffer.resize(kHashBufferSize);
  os::Sha256 hash;
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    // The last block ends the stream but still brings bytes: a file of 1.5 MiB comes as 1 MiB and
    // then 512 KiB with the end state set. So gcount decides here, not the state.
    if (in.gcount() > 0 && !hash.Update(buffer.data(), static_cast<size_t>(in.gcount()))) return {};
  }
  // bad() means a read error, unlike the fail state that reaching the end sets; the hash of half a
  // file must not reach the report.
  if (in.bad()) return {};
  const auto digest = hash.Finish();
  return digest ? os::HexDigest(*digest) : std::string();
}

bool RunAccount::HasHash(const EventView& event) const {
  const bool written = event.status == abi::kAccountRecovered || event.status == abi::kAccountPartial;
  return hash_ && written && event.kind == abi::kAccountFile && !event.output.empty();
}

bool RunAccount::NeedsHash(const EventView& event, std::string_view engineDigest) const {
  return HasHash(event) && engineDigest.empty();
}

namespace {

// The engine's hash of what it wrote, from an event that is new enough to carry one.
std::string EngineDigest(const abi::AccountEvent& event) {
  if (event.structSize < abi::kAccountEventHashedSize || event.sha256Known != 1) return {};
  os::Sha256Digest digest;
  std::copy(std::begin(event.sha256), std::end(event.sha256), digest.begin());
  return os::HexDigest(digest);
}

// A text with its escaped characters turned back: the text itself when it holds none, as
// nearly every name does, else `copy`.
std::u16string_view Unescaped(std::u16string_view text, std::u16string& copy) {
  if (std::none_of(text.begin(), text.end(), os::IsEscapedCharacter)) return text;
  copy = os::UnescapeText(text);
  return copy;
}

}  // namespace

void RunAccount::Take(const abi::AccountEvent& event) {
  const EventView view{event.kind,
                       event.status,
                       event.size,
                       event.count,
                       event.deleted != 0,
                       TextOf(event.sourcePath),
                       TextOf(event.outputPath),
                       TextOf(event.reason),
                       event.structSize >= sizeof(abi::AccountEvent) ? event.unreadBytes : 0};
  if (!hash_) {
    Apply(view, {}, false);
    return;
  }
  const std::string engineDigest = HasHash(view) ? EngineDigest(event) : std::string();
  // With hashes the events that wait for one go through the queue, and so does everything
  // after them, so that the account takes them in order.
  std::unique_lock hold(queueMutex_);
  if (!NeedsHash(view, engineDigest) && queue_.empty() && !hashing_) {
    hold.unlock();
    Apply(view, engineDigest, false);
    return;
  }
  Event kept{view.kind,
             view.status,
             view.size,
             view.count,
             view.deleted,
             std::u16string(view.source),
             std::u16string(view.output),
             std::u16string(view.reason),
             engineDigest,
             view.unreadBytes};
  if (!hasher_.joinable() && !stopping_) hasher_ = std::thread([this] { Hash(); });
  if (stopping_) {
    hold.unlock();
    // The account is closing: what still comes is taken on the caller's thread.
    const bool hash = NeedsHash(view, engineDigest);
    std::vector<char> buffer;
    const std::string digest = hash ? HashOf(view.output, buffer) : engineDigest;
    Apply(view, digest, hash && digest.empty());
    return;
  }
  queueChanged_.wait(hold, [this] { return queue_.size() < kMostQueued; });
  queue_.push_back(std::move(kept));
  const bool wake = queue_.size() >= kWakeAt;
  hold.unlock();
  if (wake) queueChanged_.notify_all();
}

void RunAccount::Hash() {
  std::unique_lock hold(queueMutex_);
  for (;;) {
    if (queue_.empty()) {
      hashing_ = false;
      queueChanged_.notify_all();  // for WaitHashed
      if (stopping_) return;
      queueChanged_.wait_for(hold, kHashPause);
      continue;
    }
    Event event = std::move(queue_.front());
    queue_.pop_front();
    hashing_ = true;
    const bool full = queue_.size() + 1 == kMostQueued;
    hold.unlock();
    if (full) queueChanged_.notify_all();
    try {
      const bool hash = NeedsHash(event.View(), event.digest);
      const std::string digest = hash ? HashOf(event.output, hashBuffer_) : event.digest;
      Apply(event.View(), digest, hash && digest.empty());
    } catch (...) {
      ++lost_;
    }
    hold.lock();
  }
}

void RunAccount::WaitHashed() {
  std::unique_lock hold(queueMutex_);
  if (!hasher_.joinable()) return;
  queueChanged_.notify_all();
  queueChanged_.wait(hold, [this] { return queue_.empty() && !hashing_; });
}

void RunAccount::Apply(const EventView& event, std::string_view digest, bool hashFailed) {
  const std::u16string_view source = event.source;
  const std::u16string_view output = event.output;
  const std::u16string_view reason = event.reason;
  std::lock_guard lock(mutex_);
  tally_.heard = true;
  NoteOutputFolder(output);
  if (event.kind == abi::kAccountTotals) {
    tally_.filesToRecover = event.count;
    return;
  }
  if (event.kind == abi::kAccountEnded) return;  // the run's end, no object of it
  const bool written = event.status == abi::kAccountRecovered || event.status == abi::kAccountPartial;
  const bool isFile = event.kind == abi::kAccountFile || event.kind == abi::kAccountLink;
  if (hashFailed) ++tally_.hashFailures;
  // Shown only where the tally keeps them: a file recovered whole needs neither.
  const auto shownReason = [reason] { return Shown(reason); };
  const auto where = [source, output] { return Shown(source.empty() ? OnDisk(output) : source); };
  if (isFile) {
    if (event.status == abi::kAccountRecovered) {
      ++tally_.recovered;
    } else if (event.status == abi::kAccountPartial) {
      ++tally_.partial;
      // Each one's ranges are its own: the summary says them as one line, the report row by row.
      if (event.unreadBytes != 0) {
        ++tally_.unreadFiles;
        tally_.unreadBytes += event.unreadBytes;
      } else {
        ++tally_.partialReasons[shownReason()];
      }
    } else {
      ++tally_.notRecovered;
      ++tally_.notRecoveredReasons[shownReason()];
    }
  } else if (event.kind == abi::kAccountFolder && !written) {
    ++tally_.foldersNotMade;
    ++tally_.folderReasons[shownReason()];
  } else if (event.kind == abi::kAccountProblem && event.status == abi::kAccountPartial) {
    tally_.cutShort.emplace_back(where(), shownReason());
  } else if (event.kind == abi::kAccountProblem && event.status == abi::kAccountRepaired) {
    tally_.repaired.emplace_back(where(), shownReason());
  } else if (event.kind == abi::kAccountProblem) {
    tally_.skipped.emplace_back(where(), shownReason());
  }
  if (!written && event.kind != abi::kAccountProblem) {
    tally_.lastFailureWhere = Shown(OnDisk(output).empty() ? source : OnDisk(output));
    tally_.lastFailureReason = shownReason();
    tally_.lastFailureWasFolder = event.kind == abi::kAccountFolder;
  }
  if (report_->IsOpen() && !report_->Append(ReportRow(event, digest)) && tally_.reportFailure.empty())
    tally_.reportFailure = "a row of the report could not be written";
}

std::string_view RunAccount::ReportRow(const EventView& event, std::string_view digest) {
  char size[24];
  const auto sizeEnd = std::to_chars(std::begin(size), std::end(size), event.size).ptr;
  row_.Add(KindWord(event.kind)).Add(Unescaped(event.source, unescaped_));
  row_.Add(OnDisk(event.output)).Add(std::string_view(size, static_cast<size_t>(sizeEnd - size)));
  row_.Add(event.deleted ? "yes" : "no").Add(StatusWord(event.status)).Add(Unescaped(event.reason, unescaped_));
  return row_.Add(digest).Finish();
}

AccountTally RunAccount::Tally() {
  // This comes before mutex_ is taken: Apply needs that lock to work the queue off, so waiting
  // with it held would not end.
  WaitHashed();
  std::lock_guard lock(mutex_);
  AccountTally tally = tally_;
  tally.lostEvents = lost_.load();
  return tally;
}

std::vector<std::string> RunAccount::IncompleteRow(const std::string& why) {
  return {"run", "", "", "", "", "incomplete", why, ""};
}

std::optional<fs::path> RunAccount::FinishReport(std::string* why, const std::string& ending) {
  WaitHashed();
  std::lock_guard lock(mutex_);
  const std::vector<std::string> last = IncompleteRow(ending);
  return report_->Place(tally_.outputFolder.empty() ? outDir_ : tally_.outputFolder, why,
                        ending.empty() ? nullptr : &last);
}

std::function<void(const std::string&)> RunAccount::ForcedEndSettlement() const {
  return [report = report_](const std::string& why) { report->PlaceAtOnce(IncompleteRow(why)); };
}

void RunAccount::DiscardReport() {
  WaitHashed();
  std::lock_guard lock(mutex_);
  report_->Discard();
}

}  // namespace salvor::cli
