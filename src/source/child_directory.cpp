/*
 * Tries to use or create one directory below a parent, then reports the path used and the outcome.
 * A success returns at once. A refusal goes on to MakeOutputFolder, which makes the second attempt
 * and decides the outcome, after a respelling if the name was to blame.
 */
#include "source/child_directory.h"

#include "base/safe_component.h"
#include "platform/error.h"
#include "platform/escaped_names.h"
#include "platform/file.h"
#include "support/xglobal.h"

namespace salvor {

ChildDirectoryMade MakeChildDirectory(const WString& parent, const WString& component, const xTree* folder,
                                      const xTree* filesBelow) {
  ChildDirectoryMade result{parent + component.view() + u"\\"};
  const os::Result<bool> use = os::UseOrCreateDirectory(result.path.view());
  if (use) {
    result.outcome = *use ? FolderOutcome::Made : FolderOutcome::Used;
    return result;
  }
  // Other errors, such as a full disk, skip the respelling and keep the first path for the second
  // attempt.
  if (os::IsNameRefusedError(use.error().systemCode)) {
    const std::u16string spelled = os::UnescapeText(component.view());
    const std::u16string safe = SafeComponent(spelled, ComponentRules::Windows);
    if (safe != spelled) {
      result.path = parent + std::u16string_view(safe) + u"\\";
      xGlobal::WriteFormat(u"The output folder refuses the name %s: the folder is written as %s", WString(spelled),
                           WString(safe));
    }
  }
  // Tried again under the name it now has: made, used, or refused with the account told.
  result.outcome = MakeOutputFolder(result.path, parent, folder, filesBelow);
  return result;
}

}  // namespace salvor
