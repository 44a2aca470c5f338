#include "source/child_directory.h"

#include "base/safe_component.h"
#include "platform/error.h"
#include "platform/escaped_names.h"
#include "platform/file.h"
#include "source/recovery_paths.h"
#include "support/xglobal.h"

namespace salvor {

ChildDirectoryMade MakeChildDirectory(const WString& parent, const WString& name) {
  ChildDirectoryMade result{ChildDirectory(parent, name)};
  if (os::CreateDirectory(result.path.view())) {
    result.made = true;
    return result;
  }
  const uint32_t error = os::LastSystemError();
  if (!os::IsNameRefusedError(error) || os::PathExists(result.path.view())) return result;
  const std::u16string spelled = os::UnescapeText(SafeNodeComponent(name).view());
  const std::u16string safe = SafeComponent(spelled, ComponentRules::Windows);
  if (safe == spelled) return result;  // no other spelling to try
  result.path = parent + std::u16string_view(safe) + u"\\";
  result.made = os::CreateDirectory(result.path.view());
  xGlobal::WriteFormat(u"The output folder refuses the name %s: the folder is written as %s", WString(spelled),
                       WString(safe));
  return result;
}

}  // namespace salvor
