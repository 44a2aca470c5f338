#include "engine_paths.h"

#include "base/safe_component.h"
#include "platform/path.h"

namespace scripted {

std::filesystem::path FileSystemPath(std::u16string_view systemPath) {
  // Windows takes the system's paths as they are, "\\?\" prefix included.
  if (std::filesystem::path::preferred_separator == '\\') return std::filesystem::path(std::u16string(systemPath));
  return std::filesystem::path(salvor::os::ToPosixPath(systemPath));
}

bool IsOneSafeComponent(std::u16string_view name) {
  // Refused rather than repaired: a name the plug-in did not make safe is its fault,
  // and a test should see it fail, not land under another name.
  return !name.empty() && salvor::SafeComponent(name, salvor::ComponentRules::Posix) == name;
}

}  // namespace scripted
