/*
 * Recovers one file at a time into a private temporary folder and hands out its bytes as a
 * preview. Make creates that folder and must come first, or Recover gives up. Fetch looks in a
 * small cache, then waits for its turn, takes the recovery gate and calls Recover, which starts a
 * recovery, waits for it to close and reads the file it wrote. turn_ is taken before cacheMutex_,
 * and cacheMutex_ is not held while waiting for a turn.
 */
#include "preview_store.h"

#include <chrono>
#include <fstream>
#include <memory>

#include "access_guard.h"
#include "platform/path.h"
#include "run_account.h"
#include "run_directory.h"

namespace salvor::web {
namespace {

namespace fs = std::filesystem;

constexpr size_t kCachedFiles = 8;
constexpr auto kRecoveryWait = std::chrono::seconds(60);

}  // namespace

PreviewStore::PreviewStore(kit::BrowseSession& session, AccountRelay& relay, RecoveryGate& recoveryGate)
    : session_(session), relay_(relay), gate_(recoveryGate) {}

PreviewStore::~PreviewStore() {
  std::error_code ec;
  if (!root_.empty()) fs::remove_all(root_, ec);
}

bool PreviewStore::Make(std::string* why) {
  std::error_code ec;
  const fs::path temp = fs::temp_directory_path(ec);
  if (ec) {
    *why = "no temporary directory: " + ec.message();
    return false;
  }
  // A fresh name: create_directory fails rather than reuse a folder someone else made.
  const fs::path root = temp / ("salvor-serve-" + NewToken().substr(0, 16));
  // False without an error means the name already exists, which counts as a failure too.
  if (!fs::create_directory(root, ec) || ec) {
    *why = "cannot make the preview folder " + root.string() + ": " + ec.message();
    return false;
  }
  fs::permissions(root, fs::perms::owner_all, fs::perm_options::replace, ec);
  // Set before the last checks, so the destructor removes the folder even if Make fails below.
  root_ = root;
  // A server killed outright leaves it: the marker lets the next run of salvor remove it.
  if (!ec && !cli::RunDirectory::MarkRunning(root)) ec = std::make_error_code(std::errc::io_error);
  if (ec) {
    *why = "cannot make the preview folder private: " + ec.message();
    return false;
  }
  return true;
}

PreviewStore::Fetched PreviewStore::Fetch(uint64_t id) {
  Fetched out;
  const std::optional<kit::BrowseEntry> entry = session_.Find(id);
  if (!entry || entry->kind != kit::EntryKind::File) {
    out.refusal = Refusal::NotAFile;
    out.why = "no file with that id";
    return out;
  }
  if (entry->size >= kPreviewLimit) {
    out.refusal = Refusal::TooBig;
    out.why = "File size exceeds preview limit (10 MiB).";
    return out;
  }
  {
    // Looked up before the turn, so a cached preview is served even while a recovery runs.
    std::lock_guard lock(cacheMutex_);
    for (auto it = cache_.begin(); it != cache_.end(); ++it)
      if (it->first == id) {
        // Moves the hit to the front without copying it, so the file dropped from the back is the
        // one not asked for longest.
        cache_.splice(cache_.begin(), cache_, it);
        out.bytes = cache_.front().second;
        return out;
      }
  }
  // Previews take their turns; past the turn, only a user's recovery holds the plug-in.
  std::lock_guard turn(turn_);
  {
    std::lock_guard lock(cacheMutex_);
    // Another request may have fetched the same file while this one waited for its turn.
    for (const auto& [cached, bytes] : cache_)
      if (cached == id) {
        out.bytes = bytes;
        return out;
      }
  }
  if (!gate_.TryTake()) {
    out.refusal = Refusal::Busy;
    out.why = "a recovery is running: the preview waits until it has ended";
    return out;
  }
  auto bytes = Recover(*entry, &out.why);
  gate_.Give();
  if (!bytes) {
    out.refusal = Refusal::Failed;
    return out;
  }
  out.bytes = *bytes;
  std::lock_guard lock(cacheMutex_);
  cache_.emplace_front(id, std::move(*bytes));
  // One file is added at a time, so dropping one keeps the limit.
  if (cache_.size() > kCachedFiles) cache_.pop_back();
  return out;
}

std::optional<std::vector<uint8_t>> PreviewStore::Recover(const kit::BrowseEntry& entry, std::string* why) {
  if (root_.empty()) {
    *why = "no preview folder";
    return std::nullopt;
  }
  // A new number for each run, so a recovery that ends late does not share a folder with the next
  // preview.
  const fs::path folder = root_ / std::to_string(++runs_);
  std::error_code ec;
  fs::create_directory(folder, ec);

  // Shared with the callbacks: a recovery that outlives the wait must find it alive.
  struct Run {
    std::mutex mutex;
    std::condition_variable ended;
    bool closed = false;
    std::u16string written;
  };
  const auto run = std::make_shared<Run>();
  // Set before the start so that no early event is missed. With several matching events the last
  // path counts.
  relay_.SetSink([run](const abi::AccountEvent& e) {
    if (e.kind != abi::kAccountFile || (e.status != abi::kAccountRecovered && e.status != abi::kAccountPartial)) return;
    std::lock_guard lock(run->mutex);
    if (e.outputPath != nullptr) run->written = e.outputPath;
  });
  const auto recovery = session_.StartRecovery(folder.u16string(), {entry.id.own.id}, [run](const kit::UserForm&) {
    std::lock_guard lock(run->mutex);
    run->closed = true;
    run->ended.notify_all();
  });
  const bool started = static_cast<bool>(recovery);
  const std::string refused = recovery.why();
  std::unique_lock lock(run->mutex);
  // The predicate is checked before waiting, so a close that came before this lock is not missed.
  if (started) run->ended.wait_for(lock, kRecoveryWait, [&] { return run->closed; });
  // Copied under the lock: after a timeout the callbacks may still change them.
  const bool closed = run->closed;
  const std::u16string written = run->written;
  lock.unlock();
  relay_.SetSink(nullptr);
  if (!closed) session_.ForgetRecovery();

  std::optional<std::vector<uint8_t>> bytes;
  if (!started) *why = refused;
  else if (!closed) *why = "the recovery of the preview did not end";
  else if (written.empty()) *why = "the object could not be recovered for the preview";
  else {
    const fs::path file(std::u16string(os::WithoutLongPathPrefix(written)));
    // Only a file below our own folder is read, whatever a path in the account says.
    if (cli::FolderBelow(folder, file.u16string()).empty()) {
      *why = "the recovered file is not in the preview folder";
    } else {
      std::ifstream in(file, std::ios::binary);
      std::vector<uint8_t> data(kPreviewLimit);
      in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()));
      // A file shorter than the buffer ends the read with both eof and fail set, which is no
      // error; fail without eof, as when the file did not open, is one. gcount then gives the real
      // length.
      if (in.bad() || (!in && !in.eof())) *why = "the recovered file could not be read";
      else {
        data.resize(static_cast<size_t>(in.gcount()));
        bytes = std::move(data);
      }
    }
  }
  fs::remove_all(folder, ec);
  return bytes;
}

}  // namespace salvor::web
