// Machine facts on POSIX.
#include "platform/system.h"

#include <stdlib.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <climits>
#include <fstream>
#include <sstream>

#include "platform/system_backend.h"
#include "platform/utf8.h"

namespace salvor::os {

std::optional<uint64_t> MeasuredAvailablePageFile() {
  std::ifstream in("/proc/meminfo");
  if (!in) return std::nullopt;
  std::ostringstream text;
  // Files under /proc report a size of 0, so the text is read to its end rather than by size.
  text << in.rdbuf();
  return AvailablePageFileFromMeminfo(text.str());
}

std::optional<std::u16string> GetEnv(std::u16string_view name) {
  const char* value = getenv(Utf16ToUtf8(name).c_str());
  // Only an unset variable is null; one set to nothing gives an empty string.
  if (value == nullptr) return std::nullopt;
  return Utf8ToUtf16(value);
}

bool SetEnv(std::u16string_view name, const std::optional<std::u16string>& value) {
  const std::string key = Utf16ToUtf8(name);
  // An environment entry is stored as name=value, so a name that is empty or holds '=' is refused
  // for setting and removing alike.
  if (key.empty() || key.find('=') != std::string::npos) return false;
  if (!value) return unsetenv(key.c_str()) == 0;
  return setenv(key.c_str(), Utf16ToUtf8(*value).c_str(), 1) == 0;
}

std::optional<std::u16string> ComputerName() {
  char name[HOST_NAME_MAX + 1] = {};
  // One byte less than the zeroed buffer is offered, so a name cut to fit still ends in a zero.
  if (gethostname(name, sizeof name - 1) != 0) return std::nullopt;
  return Utf8ToUtf16(name);
}

std::optional<std::u16string> CurrentDirectory() {
  char buffer[PATH_MAX];
  if (getcwd(buffer, sizeof buffer) == nullptr) return std::nullopt;
  return Utf8ToUtf16(buffer);
}

std::optional<std::u16string> SystemDirectory() { return std::nullopt; }
std::optional<std::u16string> WindowsDirectory() { return std::nullopt; }

std::optional<std::u16string> TempDirectory() {
  const char* tmp = getenv("TMPDIR");
  // An empty TMPDIR counts as unset, which also keeps dir non-empty for the back() below.
  std::string dir = tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp";
  if (dir.back() != '/') dir += '/';
  return Utf8ToUtf16(dir);
}

std::optional<OsVersion> GetOsVersion() {
  utsname names{};
  if (uname(&names) != 0) return std::nullopt;
  OsVersion v;
  v.platformId = kPlatformIdPosix;
  uint32_t* fields[] = {&v.major, &v.minor, &v.build};
  const char* p = names.release;
  // Reads up to three numbers parted by dots and stops at the first other character, leaving the
  // remaining fields 0: "6.8.0-45-generic" gives 6, 8, 0, and "6.1-rc3" gives 6, 1, 0.
  for (uint32_t* field : fields) {
    char* end = nullptr;
    const unsigned long n = strtoul(p, &end, 10);
    if (end == p) break;
    *field = static_cast<uint32_t>(n);
    if (*end != '.') break;
    p = end + 1;
  }
  v.csdVersion = Utf8ToUtf16(std::string(names.sysname) + " " + names.release);
  return v;
}

std::optional<std::u16string> RegistryProductType() { return std::nullopt; }
bool RegistryHasHotfixQ246009() { return false; }

}  // namespace salvor::os
