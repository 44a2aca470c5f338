#include "engine_paths.h"

#include <filesystem>

#include "base/safe_component.h"
#include "platform/path.h"

namespace scripted {

bool IsOneSafeComponent(std::u16string_view name) {
  // Refused rather than repaired: a name the plug-in did not make safe is its fault,
  // and a test should see it fail, not land under another name.
  if (name.empty() || salvor::SafeComponent(name, salvor::ComponentRules::Posix) != name) return false;
  // No drive or root part either ("C:x" on Windows names another directory).
  try {
    const std::filesystem::path leaf{std::u16string(name)};
    return !leaf.has_root_path() && !leaf.has_parent_path();
  } catch (const std::exception&) {
    return false;
  }
}

std::u16string JoinPath(std::u16string_view directory, std::u16string_view name) {
  std::u16string path(directory);
  if (!path.empty() && !salvor::os::IsPathSeparator(path.back())) path += u'\\';
  return path + std::u16string(name);
}

}  // namespace scripted
