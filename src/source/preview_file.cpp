#include "source/preview_file.h"

#include <mutex>
#include <string>

#include "base/safe_component.h"
#include "platform/file.h"
#include "platform/process.h"
#include "platform/system.h"

namespace salvor::preview {

namespace {

// Tries a few names: one that exists already (left by another process, or planted) is
// never taken over.
constexpr int kDirectoryAttempts = 64;

struct State {
  os::RecursiveLock lock;
  WString directory;
  WString currentPath;
};

State& Shared() {
  static State state;
  return state;
}

std::u16string Decimal(uint32_t value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

}  // namespace

os::RecursiveLock& FileLock() { return Shared().lock; }

WString Directory() {
  State& state = Shared();
  std::lock_guard<os::RecursiveLock> hold(state.lock);
  if (!state.directory.empty() && os::IsDirectory(state.directory.view())) return state.directory;
  const std::optional<std::u16string> temp = os::TempDirectory();
  if (!temp) return WString();
  const std::u16string stem = *temp + u"salvor-preview-" + Decimal(os::CurrentProcessId());
  for (int attempt = 0; attempt < kDirectoryAttempts; ++attempt) {
    const std::u16string candidate = stem + u"-" + Decimal(static_cast<uint32_t>(attempt));
    if (os::CreatePrivateDirectory(candidate)) {
      state.directory = WString(candidate + u"\\");
      return state.directory;
    }
  }
  return WString();
}

WString PathFor(const WString& directory, const WString& nodeName) {
  return directory + SafeComponent(nodeName.view(), ComponentRules::Windows);
}

WString CurrentPath() {
  std::lock_guard<os::RecursiveLock> hold(Shared().lock);
  return Shared().currentPath;
}

void SetCurrentPath(const WString& path) {
  std::lock_guard<os::RecursiveLock> hold(Shared().lock);
  Shared().currentPath = path;
}

void DeleteCurrentFile() {
  std::lock_guard<os::RecursiveLock> hold(Shared().lock);
  // One that stays is in this process's own folder, and the next save of its name
  // clears it first.
  if (!Shared().currentPath.empty()) (void)os::RemoveFile(Shared().currentPath.view());
}

void RemoveDirectory() {
  State& state = Shared();
  std::lock_guard<os::RecursiveLock> hold(state.lock);
  DeleteCurrentFile();
  if (state.directory.empty()) return;
  std::u16string directory(state.directory.view());
  directory.pop_back();  // the trailing separator
  (void)os::RemoveDirectory(directory);  // one that is not empty stays: it is only ours to tidy
  state.directory = WString();
}

}  // namespace salvor::preview
