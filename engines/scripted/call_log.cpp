#include "call_log.h"

#include <cstdio>
#include <mutex>

#include "platform/fault_injection.h"
#include "platform/file.h"

namespace scripted {

void LogCall(const std::u16string& logPath, const std::string& line) {
  if (logPath.empty()) return;
  static std::mutex lock;
  std::lock_guard<std::mutex> hold(lock);
  // The test's record of the calls, no part of what a fault test runs through.
  const salvor::os::UncountedCalls apart;
  salvor::os::Result<salvor::os::File> log =
      salvor::os::File::Open(logPath, salvor::os::FileAccess::Write, salvor::os::FileCreation::OpenAlways);
  const std::string text = line + '\n';
  if (!log || !log->Seek(0, salvor::os::SeekOrigin::End) || !log->Write(text.data(), static_cast<uint32_t>(text.size())) ||
      !log->Close()) {
    std::fprintf(stderr, "scripted engine: cannot write the call log: %s", line.c_str());
  }
}

}  // namespace scripted
