// The file under the log: opened shared with every other reader and writer, written one
// line per call, committed to disk on request (Flush may run on another thread than Write). Tests can wrap the opener to watch writes
// and flushes or to make them fail.
#pragma once
#include <cstdint>
#include <memory>

#include "base/wstring.h"

namespace salvor {

class LogFile {
 public:
  virtual ~LogFile() = default;
  // One system write of the whole buffer; false when it was not all written.
  virtual bool Write(const void* data, uint32_t bytes) = 0;
  // Forces the system to commit the file.
  virtual bool Flush() = 0;
  virtual uint64_t Size() = 0;
  // The system's error code of the last failure.
  virtual uint32_t LastError() const = 0;
};

enum class LogOpenMode {
  AppendExisting,  // an existing file, positioned at its end
  OpenOrCreate,    // an existing file kept, or a new one; positioned at its end
  CreateTruncate,  // always a new, empty file
};

// Null when the file cannot be opened; *error then holds the system's code.
using LogFileOpener = std::unique_ptr<LogFile> (*)(const WString& path, LogOpenMode mode, uint32_t* error);

std::unique_ptr<LogFile> OpenLogFile(const WString& path, LogOpenMode mode, uint32_t* error);
// The opener OpenLogFile uses; returns the previous one. Null restores the system's.
LogFileOpener SetLogFileOpener(LogFileOpener opener);
// The system's opener, for a test's wrapper to call.
std::unique_ptr<LogFile> OpenSystemLogFile(const WString& path, LogOpenMode mode, uint32_t* error);

}  // namespace salvor
