#include "support/log_directory.h"

#include <mutex>

#include "platform/system.h"
#include "support/directories.h"
#include "support/xbrcmn.h"

namespace salvor {
namespace {

std::mutex g_lock;
std::optional<WString> g_workingDirectory;

WString WithSeparator(std::u16string_view directory, char16_t separator) {
  WString text(directory);
  if (!EndsWithSeparator(directory)) text += separator;
  return text;
}

std::optional<WString> Variable(std::u16string_view name) {
  const std::optional<std::u16string> value = os::GetEnv(name);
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

WString ChooseLogDirectory(std::u16string_view pluginDirectory, const std::optional<WString>& workingDirectory) {
  if (IsWritableDirectory(pluginDirectory)) return WithSeparator(pluginDirectory, u'\\');
  if (workingDirectory && IsWritableDirectory(*workingDirectory)) return WithSeparator(*workingDirectory, u'\\');
  const WString state = PerUserStateDirectory();
  if (!state.empty() && CreateDirectories(state) && IsWritableDirectory(state)) return state;
  // Nothing writable: the plug-in directory, where opening then fails and is reported.
  return pluginDirectory.empty() ? WString() : WithSeparator(pluginDirectory, u'\\');
}

WString LogDirectory() { return ChooseLogDirectory(xBrcmn::Instance().directory(), GivenWorkingDirectory()); }

}  // namespace salvor
