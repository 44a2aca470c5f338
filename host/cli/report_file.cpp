/*
 * Writes a CSV report under a hidden working name and gives it its final name only once it is
 * whole. Open makes the working file and writes the header, Append gathers lines in pending_, and
 * Place flushes, closes and renames; Discard, also run by the destructor, removes a file that was
 * not placed. The first write error stays in failure_ and stops later writes. lock_ guards the
 * shared state, and the methods ending in Locked, like WritePending, expect it to be held.
 * PlaceAtOnce is the variant for a sudden end and gives up if the lock stays taken.
 */
#include "report_file.h"

#include <chrono>
#include <thread>

#include "csv_text.h"
#include "output_words.h"
#include "platform/process.h"
#include "plugin_session.h"

namespace salvor::cli {

namespace fs = std::filesystem;

namespace {

// Append gathers lines up to this size before writing, so a short row does not cost a write of its
// own.
constexpr size_t kBlockSize = 64 * 1024;

}  // namespace

ReportFile::~ReportFile() { Discard(); }

void ReportFile::SetFolder(const fs::path& folder) {
  std::lock_guard hold(lock_);
  folder_ = folder;
}

void ReportFile::PlaceAtOnce(const std::vector<std::string>& lastRow) {
  // A thread stopped inside a write holds the lock: the report then stays where it is.
  // Tried in short steps rather than with a timed lock, whose wait the thread sanitizer
  // cannot follow.
  std::unique_lock hold(lock_, std::try_to_lock);
  // Thirty waits of 10 ms, about 0.3 seconds in all, before the placing is given up.
  for (int tries = 0; !hold.owns_lock() && tries < 30; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    (void)hold.try_lock();
  }
  if (!hold.owns_lock() || !file_.IsOpen() || working_.empty()) return;
  std::string ignored;
  (void)PlaceLocked(folder_, &ignored, &lastRow);
}

bool ReportFile::WritePending() {
  // After a failure nothing more is written, which would leave a gap in the rows, but the buffer
  // is still emptied so that it cannot grow.
  if (failure_.empty() && !pending_.empty()) {
    if (const os::Result<> written = file_.Write(pending_.data(), static_cast<uint32_t>(pending_.size())); !written)
      failure_ = ErrorWords(written.error());
  }
  pending_.clear();
  return failure_.empty();
}

void ReportFile::RemoveAbandoned(const fs::path& outDir) {
  constexpr std::string_view kStart = ".salvor-report-", kEnd = ".csv.part";
  std::error_code ec;
  for (fs::directory_iterator it(outDir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // The length test also demands something between start and end, so the substr below cannot run
    // past the name.
    if (name.size() <= kStart.size() + kEnd.size() || name.compare(0, kStart.size(), kStart) != 0 ||
        name.compare(name.size() - kEnd.size(), kEnd.size(), kEnd) != 0)
      continue;
    // ".salvor-report-<pid>-<stamp>.csv.part"
    const std::string middle = name.substr(kStart.size(), name.size() - kStart.size() - kEnd.size());
    const size_t dash = middle.find('-');
    // At most ten digits may stand before the dash, which is enough for the largest 32-bit id,
    // 4294967295, and keeps stoull from overflowing.
    if (dash == 0 || dash == std::string::npos || dash > 10 ||
        middle.find_first_not_of("0123456789-") != std::string::npos || middle.find('-', dash + 1) != std::string::npos)
      continue;
    const uint64_t pid = std::stoull(middle.substr(0, dash));
    std::error_code looked;
    // The file of a running process is left alone, this one's included. symlink_status does not
    // follow links, so a link with a fitting name is not regular and stays.
    if (pid == 0 || pid > UINT32_MAX || pid == os::CurrentProcessId() || os::ProcessExists(static_cast<uint32_t>(pid)) ||
        !fs::is_regular_file(it->symlink_status(looked)))
      continue;
    fs::remove(it->path(), looked);
  }
}

bool ReportFile::Open(const fs::path& outDir, const std::vector<std::string>& header, std::string* why) {
  RemoveAbandoned(outDir);
  std::lock_guard hold(lock_);
  folder_ = outDir;
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch() / std::chrono::microseconds(1);
  // A name of this process's own, made only if nothing has it (no file, no link placed there).
  std::string error;
  // Each attempt adds one to the stamp, giving a new name.
  for (int attempt = 0; attempt < 100 && !file_.IsOpen(); ++attempt) {
    working_ = outDir / (u".salvor-report-" + Utf16(std::to_string(os::CurrentProcessId()) + "-" +
                                                   std::to_string(stamp + attempt)) + u".csv.part");
    os::Result<os::File> opened =
        os::File::Open(working_.u16string(), os::FileAccess::Write, os::FileCreation::CreateNew, os::kShareRead);
    if (opened) {
      file_ = *std::move(opened);
      break;
    }
    error = ErrorWords(opened.error());
    std::error_code ignored;
    // Only a name already taken is worth another try. If nothing stands there, the folder itself
    // refused, and further names would fail the same way.
    if (!fs::exists(fs::symlink_status(working_, ignored))) break;
  }
  failure_.clear();
  pending_.clear();
  // The header goes in at once: the first sign that the folder takes no file.
  if (file_.IsOpen()) pending_ += CsvLine(header);
  if (!file_.IsOpen() || !WritePending()) {
    *why = "cannot write into " + Utf8(outDir.u16string()) + ": " + (file_.IsOpen() ? failure_ : error);
    DiscardLocked();
    return false;
  }
  return true;
}

bool ReportFile::Append(std::string_view line) {
  std::lock_guard hold(lock_);
  if (!failure_.empty() || !file_.IsOpen()) return false;
  pending_ += line;
  // True may mean only that the line is buffered; a write error then shows at a later Append or in
  // Place.
  return pending_.size() < kBlockSize || WritePending();
}

std::optional<fs::path> ReportFile::Place(const fs::path& folder, std::string* why,
                                         const std::vector<std::string>* lastRow) {
  std::lock_guard hold(lock_);
  return PlaceLocked(folder, why, lastRow);
}

std::optional<fs::path> ReportFile::PlaceLocked(const fs::path& folder, std::string* why,
                                               const std::vector<std::string>* lastRow) {
  if (!file_.IsOpen()) {
    *why = "the report was not written";
    return std::nullopt;
  }
  if (lastRow != nullptr && failure_.empty()) pending_ += CsvLine(*lastRow);
  if (WritePending()) {
    if (const os::Result<> flushed = file_.Flush(); !flushed) failure_ = ErrorWords(flushed.error());
  }
  // The close comes before the rename and is done even after a failure, but its error does not
  // replace an earlier one, which is nearer the cause.
  if (const os::Result<> closed = file_.Close(); !closed && failure_.empty()) failure_ = ErrorWords(closed.error());
  if (!failure_.empty()) {
    *why = "the report could not be written whole: " + failure_ + " (what was written is in " +
           Utf8(working_.u16string()) + ")";
    working_.clear();  // kept for the user
    return std::nullopt;
  }
  std::error_code ec;
  for (int k = 1; k < 1000; ++k) {
    // The first free name is taken: the plain one, then " (2)", " (3)" and so on before ".csv".
    const std::string name = std::string(kName) + (k == 1 ? "" : " (" + std::to_string(k) + ")") + ".csv";
    const fs::path target = folder / Utf16(name);
    // A link counts as taken even if its target is gone. The test matters because a rename may
    // replace an existing file.
    if (fs::exists(fs::symlink_status(target, ec))) continue;
    fs::rename(working_, target, ec);
    if (ec) break;
    // An empty working_ tells DiscardLocked that there is nothing left to remove, so the placed
    // report survives the destructor.
    working_.clear();
    return target;
  }
  *why = "the report could not be moved into " + Utf8(folder.u16string()) + ": " +
         (ec ? ErrorWords(ec) : std::string("every name is taken")) + " (it is " + Utf8(working_.u16string()) + ")";
  working_.clear();
  return std::nullopt;
}

void ReportFile::Discard() {
  std::lock_guard hold(lock_);
  DiscardLocked();
}

// The file is closed before it is removed, since some platforms refuse to delete an open one.
// Calling this again does nothing more once working_ is empty.
void ReportFile::DiscardLocked() {
  pending_.clear();
  // The working file goes: whatever its close says, nothing of it is kept.
  (void)file_.Close();
  if (working_.empty()) return;
  std::error_code ignored;
  fs::remove(working_, ignored);
  working_.clear();
}

}  // namespace salvor::cli
