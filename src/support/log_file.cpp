/*
 * Opens the log on the file system and hands it out as a LogFile, unless another opener is
 * installed in g_opener. Writes and flushes pass through Check, which keeps the system code of the
 * last failure for LastError, so a caller reads that code after a false result.
 */
#include "support/log_file.h"

#include <atomic>
#include <utility>

#include "platform/file.h"

namespace salvor {
namespace {

class SystemLogFile final : public LogFile {
 public:
  explicit SystemLogFile(os::File file) : file_(std::move(file)) {}
  bool Write(const void* data, uint32_t bytes) override { return Check(file_.Write(data, bytes)); }
  bool Flush() override { return Check(file_.Flush()); }
  uint64_t Size() override { return file_.Size().value_or(0); }
  uint32_t LastError() const override { return error_.load(std::memory_order_relaxed); }

 private:
  bool Check(const os::Result<>& done) {
    // A success leaves the stored code alone; a failed Size gives 0 and is not recorded.
    if (!done) error_ = done.error().systemCode;
    return done.ok();
  }
  os::File file_;
  std::atomic<uint32_t> error_{0};  // the committer's thread flushes while writers write
};

os::FileCreation CreationOf(LogOpenMode mode) {
  switch (mode) {
    case LogOpenMode::AppendExisting: return os::FileCreation::OpenExisting;
    case LogOpenMode::OpenOrCreate: return os::FileCreation::OpenAlways;
    case LogOpenMode::CreateTruncate: break;
  }
  return os::FileCreation::CreateAlways;
}

std::atomic<LogFileOpener> g_opener{nullptr};

}  // namespace

std::unique_ptr<LogFile> OpenSystemLogFile(const WString& path, LogOpenMode mode, uint32_t* error) {
  // Shared with every other reader and writer: a user may read the log while it grows.
  os::Result<os::File> file = os::File::Open(path.view(), os::FileAccess::Write, CreationOf(mode), os::kShareRead | os::kShareWrite);
  // Without this seek, writes to an existing file would start at offset 0 and overwrite old lines.
  // A failed open passes its error on, so one test covers both steps.
  const os::Result<uint64_t> end = file ? file->Seek(0, os::SeekOrigin::End) : os::Result<uint64_t>(file.error());
  if (!end) {
    if (error != nullptr) *error = end.error().systemCode;
    return nullptr;
  }
  return std::make_unique<SystemLogFile>(*std::move(file));
}

std::unique_ptr<LogFile> OpenLogFile(const WString& path, LogOpenMode mode, uint32_t* error) {
  // Loaded once, so the null test and the call use the same pointer.
  const LogFileOpener opener = g_opener.load();
  return opener != nullptr ? opener(path, mode, error) : OpenSystemLogFile(path, mode, error);
}

LogFileOpener SetLogFileOpener(LogFileOpener opener) { return g_opener.exchange(opener); }

}  // namespace salvor
