/*
 * Appends each call as one line to the log, under a process-wide lock so that lines from several
 * threads stay whole; an empty path logs nothing.
 */
#include "call_log.h"

#include <cstdio>
#include <mutex>

#include "platform/file.h"

namespace scripted {

void LogCall(const std::u16string& logPath, const std::string& line) {
  if (logPath.empty()) return;
  static std::mutex lock;
  std::lock_guard<std::mutex> hold(lock);
  salvor::os::File log = salvor::os::File::Open(logPath, salvor::os::FileAccess::Write, salvor::os::FileCreation::OpenAlways);
  // Without the seek, every call would write over the start of the log.
  if (!log.IsOpen() || !log.Seek(0, salvor::os::SeekOrigin::End)) return;
  const std::string text = line + '\n';
  if (!log.Write(text.data(), static_cast<uint32_t>(text.size())) || !log.Close()) {
    std::fprintf(stderr, "scripted engine: cannot write the call log: %s", line.c_str());
  }
}

}  // namespace scripted
