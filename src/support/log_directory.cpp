#include "support/log_directory.h"

#include <mutex>

#include "platform/file.h"
#include "platform/own_files.h"
#include "platform/system.h"
#include "support/directories.h"
#include "support/xbrcmn.h"

namespace salvor {
namespace {

std::mutex g_lock;
std::optional<WString> g_workingDirectory;

// Empty text would become a lone separator, so ChooseLogDirectory tests for empty before its last
// call.
WString WithSeparator(std::u16string_view directory, char16_t separator) {
  WString text(directory);
  if (!EndsWithSeparator(directory)) text += separator;
  return text;
}

std::optional<WString> Variable(std::u16string_view name) {
  const std::optional<std::u16string> value = os::GetEnv(name);
  // A variable set to nothing counts as unset; otherwise an empty HOME would give
  // "/.local/state/salvor/", under the root.
  if (!value || value->empty()) return std::nullopt;
  return WString(*value);
}

}  // namespace

void SetWorkingDirectory(std::u16string_view directory) {
  std::lock_guard<std::mutex> hold(g_lock);
  g_workingDirectory = WString(directory);
}

void ForgetWorkingDirectory() {
  std::lock_guard<std::mutex> hold(g_lock);
  g_workingDirectory.reset();
}

std::optional<WString> GivenWorkingDirectory() {
  std::lock_guard<std::mutex> hold(g_lock);
  return g_workingDirectory;
}

WString PerUserStateDirectory() {
  if (auto local = Variable(u"LOCALAPPDATA")) return WithSeparator(*local, u'\\') + u"salvor\\";
  if (auto state = Variable(u"XDG_STATE_HOME")) return WithSeparator(*state, u'/') + u"salvor/";
  if (auto home = Variable(u"HOME")) return WithSeparator(*home, u'/') + u".local/state/salvor/";
  return WString();
}

WString ChooseLogDirectory(std::u16string_view ownFilesDirectory, const std::optional<WString>& workingDirectory) {
  if (IsWritableDirectory(ownFilesDirectory)) return WithSeparator(ownFilesDirectory, u'\\');
  if (workingDirectory && IsWritableDirectory(*workingDirectory)) return WithSeparator(*workingDirectory, u'\\');
  const WString state = PerUserStateDirectory();
  // Creation comes before the probe, since IsWritableDirectory rejects a directory that does not
  // exist yet.
  if (!state.empty() && CreateDirectories(state) && IsWritableDirectory(state)) return state;
  // Nothing writable: the own-files directory, where opening then fails and is reported.
  return ownFilesDirectory.empty() ? WString() : WithSeparator(ownFilesDirectory, u'\\');
}

WString LogDirectory() {
  const std::u16string own = os::OwnFilesDirectory(xBrcmn::Instance().directory().view());
  return ChooseLogDirectory(own, GivenWorkingDirectory());
}

void SetAsideLargeLog(const WString& path, uint64_t limit) {
  if (!os::OwnFilesDirectoryIsMapped()) return;
  const std::u16string own = os::OwnFilesDirectory(xBrcmn::Instance().directory().view());
  const std::u16string_view text = path.view();
  if (own.empty() || text.size() <= own.size() || text.substr(0, own.size()) != own) return;
  if (text.substr(own.size()).find_first_of(u"\\/") != std::u16string_view::npos) return;
  os::Result<os::File> file = os::File::Open(text, os::FileAccess::Read, os::FileCreation::OpenExisting);
  if (!file) return;
  const os::Result<uint64_t> size = file->Size();
  (void)file->Close();  // read only: nothing to lose
  if (!size || *size <= limit) return;
  // A log that cannot be set aside is appended to as before.
  (void)os::MoveFileReplacing(text, std::u16string(text) + u".old");
}

}  // namespace salvor
