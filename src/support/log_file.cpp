#include "support/log_file.h"

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>

#include "support/native_path.h"

namespace salvor {
namespace {

// A standard file buffer opened in binary mode: the runtime opens files shared for
// reading and writing, and each line reaches the system with its own sync.
class StreamLogFile final : public LogFile {
 public:
  bool Open(const std::filesystem::path& path, LogOpenMode mode) {
    using std::ios;
    switch (mode) {
      case LogOpenMode::AppendExisting:
        if (!buffer_.open(path, ios::in | ios::out | ios::binary)) return false;
        break;
      case LogOpenMode::OpenOrCreate:
        if (!buffer_.open(path, ios::in | ios::out | ios::binary) &&
            !buffer_.open(path, ios::out | ios::app | ios::binary))
          return false;
        break;
      case LogOpenMode::CreateTruncate:
        if (!buffer_.open(path, ios::out | ios::trunc | ios::binary)) return false;
        break;
    }
    return buffer_.pubseekoff(0, ios::end, ios::out) != std::streampos(-1);
  }
  bool Write(const void* data, uint32_t bytes) override {
    const auto written = buffer_.sputn(static_cast<const char*>(data), static_cast<std::streamsize>(bytes));
    const bool ok = written == static_cast<std::streamsize>(bytes) && buffer_.pubsync() == 0;
    if (!ok) error_ = errno != 0 ? static_cast<uint32_t>(errno) : 5;
    return ok;
  }
  bool Flush() override { return buffer_.pubsync() == 0; }
  uint64_t Size() override {
    const auto here = buffer_.pubseekoff(0, std::ios::cur, std::ios::out);
    return here == std::streampos(-1) ? 0 : static_cast<uint64_t>(static_cast<std::streamoff>(here));
  }
  uint32_t LastError() const override { return error_; }

 private:
  std::filebuf buffer_;
  uint32_t error_ = 0;
};

std::atomic<LogFileOpener> g_opener{nullptr};

}  // namespace

std::unique_ptr<LogFile> OpenSystemLogFile(const WString& path, LogOpenMode mode, uint32_t* error) {
  auto file = std::make_unique<StreamLogFile>();
  errno = 0;
  if (!file->Open(NativePath(path), mode)) {
    if (error != nullptr) *error = errno != 0 ? static_cast<uint32_t>(errno) : 2;
    return nullptr;
  }
  return file;
}

std::unique_ptr<LogFile> OpenLogFile(const WString& path, LogOpenMode mode, uint32_t* error) {
  const LogFileOpener opener = g_opener.load();
  return opener != nullptr ? opener(path, mode, error) : OpenSystemLogFile(path, mode, error);
}

LogFileOpener SetLogFileOpener(LogFileOpener opener) { return g_opener.exchange(opener); }

}  // namespace salvor
