// The per-user state directory of the XDG base-directory rules.
#include "platform/own_files.h"

#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/utf8.h"

namespace salvor::os {
namespace {

std::string Home() {
  if (const char* home = getenv("HOME"); home != nullptr && home[0] == '/') return home;
  // No HOME (a service, a cleaned environment): the account's own.
  std::vector<char> buffer(16384);
  passwd entry{}, *found = nullptr;
  if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr && found->pw_dir[0] == '/')
    return found->pw_dir;
  return std::string();
}

std::string StateDirectory() {
  // A relative XDG_STATE_HOME is to be ignored, as the rules say.
  if (const char* state = getenv("XDG_STATE_HOME"); state != nullptr && state[0] == '/') return state;
  const std::string home = Home();
  return home.empty() ? std::string() : home + "/.local/state";
}

// Every missing level with mode 0700; false unless the path is a directory at the end.
bool MakePrivateDirectories(const std::string& path) {
  for (size_t cut = path.find('/', 1);; cut = path.find('/', cut + 1)) {
    const std::string level = path.substr(0, cut);
    if (!level.empty() && ::mkdir(level.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (cut == std::string::npos) break;
  }
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::u16string OwnFilesDirectory(std::u16string_view) {
  std::string state = StateDirectory();
  if (state.empty()) return std::u16string();
  while (state.size() > 1 && state.back() == '/') state.pop_back();
  const std::string directory = state + "/salvor";
  // A directory that cannot be made is still named: opening a file there fails and is
  // reported, where an empty name would put the files in the current directory.
  MakePrivateDirectories(directory);
  return Utf8ToUtf16(directory + "/");
}

bool OwnFilesDirectoryIsMapped() { return true; }

}  // namespace salvor::os
