/*
 * Holds the values the host sets for the module and hands them back on request. Texts, callbacks
 * and status lines share one state behind one mutex, while the dispatcher pointer, the break flag
 * and the status-string switch are separate atomics. Accessors of the Given fields go through Read
 * and Store, which pick the field by member pointer; a reader gets a copy, so later changes do not
 * touch what it holds.
 */
#include "dispatcher/plugin_state.h"

#include <algorithm>
#include <atomic>
#include <mutex>

namespace salvor::plugin {
namespace {

struct State {
  std::mutex lock;
  Given<WString> workingDirectory;
  Given<abi::HostTextCallback> textCallback;
  Given<abi::HostProgressCallback> progressCallback;
  Given<WString> logPath;
  Given<WString> outputFormat;
  std::vector<WString> statusLines;
};

// Built on first use; the language makes concurrent first callers wait until it is ready.
State& Get() {
  static State state;
  return state;
}

std::atomic<xDispetcher*> g_registered{nullptr};
std::atomic<const uint8_t*> g_breakFlag{nullptr};
std::atomic<bool> g_externStatusStrings{false};

template <typename T>
Given<T> Read(Given<T> State::*member) {
  // The mutex is not recursive, so the calling thread must not already hold it.
  std::lock_guard guard(Get().lock);
  return Get().*member;
}

template <typename T>
void Store(Given<T> State::*member, const T& value) {
  std::lock_guard guard(Get().lock);
  // Value and flag change together, so an empty text or a null callback still counts as given.
  Get().*member = Given<T>{value, true};
}

}  // namespace

xDispetcher* RegisteredDispetcher() { return g_registered.load(); }
void SetRegisteredDispetcher(xDispetcher* dispatcher) { g_registered.store(dispatcher); }

Given<WString> WorkingDirectory() { return Read(&State::workingDirectory); }
void SetWorkingDirectory(const WString& directory) { Store(&State::workingDirectory, directory); }
Given<abi::HostTextCallback> TextCallback() { return Read(&State::textCallback); }
void SetTextCallback(abi::HostTextCallback callback) { Store(&State::textCallback, callback); }
Given<abi::HostProgressCallback> ProgressCallback() { return Read(&State::progressCallback); }
void SetProgressCallback(abi::HostProgressCallback callback) { Store(&State::progressCallback, callback); }
Given<WString> LogPath() { return Read(&State::logPath); }
void SetLogPath(const WString& path) { Store(&State::logPath, path); }
Given<WString> OutputFormat() { return Read(&State::outputFormat); }
void SetOutputFormat(const WString& format) { Store(&State::outputFormat, format); }

void MarkOutputFormatGiven() {
  std::lock_guard guard(Get().lock);
  Get().outputFormat.given = true;
}

// Only the pointer is kept, so the byte behind it must outlive its readers.
const uint8_t* BreakFlag() { return g_breakFlag.load(); }
void SetBreakFlag(const uint8_t* flag) { g_breakFlag.store(flag); }
bool ExternStatusStrings() { return g_externStatusStrings.load(); }
void SetExternStatusStrings(bool use) { g_externStatusStrings.store(use); }

std::vector<WString> ReportedStatusLines() {
  std::lock_guard guard(Get().lock);
  return Get().statusLines;
}

bool AddReportedStatusLine(const WString& line) {
  std::lock_guard guard(Get().lock);
  auto& lines = Get().statusLines;
  // Search and insertion share one lock, so of two threads bringing the same new line only one
  // gets true.
  if (std::find(lines.begin(), lines.end(), line) != lines.end()) return false;
  lines.push_back(line);
  return true;
}

void ClearReportedStatusLines() {
  std::lock_guard guard(Get().lock);
  Get().statusLines.clear();
}

}  // namespace salvor::plugin
