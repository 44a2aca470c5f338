// Until the log file is wired in, no log is ever open, so every writer does nothing and
// the updater callbacks are kept only for the progress hand-over.
#include "support/xglobal.h"

namespace salvor::xGlobal {
namespace {
WString& Handle() {
  static WString handle;
  return handle;
}
}  // namespace

void InitUpdater(const WString&, TextCallback, ProgressCallback, int32_t) {}
void DeinitUpdater() {}
bool IsLogOpen() { return false; }
void Write(const WString&) {}
void WriteError(const WString&) {}
void WriteException(const WString&) {}
void UpdateProgress(const WString&, uint32_t) {}
void UpdateStatus(const WString&) {}
WString MakeSourceLogPath(const WString&) { return WString(); }
WString GetTempDirectory() { return WString(); }
WString LogHandle() { return Handle(); }
void SetLogHandle(const WString& handle) { Handle() = handle; }

}  // namespace salvor::xGlobal
