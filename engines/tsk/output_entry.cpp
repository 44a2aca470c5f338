#include "output_entry.h"

#include <cerrno>

#include "platform/error.h"
#include "platform/escaped_names.h"
#include "platform/utf8.h"
#include "shared/unique_name.h"

namespace salvor::tsk {
namespace {

thread_local std::u16string lastRenaming;

}  // namespace

OutputEntry CreateUniqueEntry(std::u16string_view component, const MakeEntryFn& make) {
  OutputEntry entry;
  const engine::UniqueName made = engine::MakeUniqueName(os::UnescapeComponent(component), [&](const std::u16string& name) {
    entry.name = Utf16ToUtf8(name);
    entry.fd = make(entry.name);
    if (entry.fd >= 0) return engine::NameTry::Made;
    entry.error = errno;
    // fusefat answers EPERM where the kernel's FAT driver says EINVAL. A permission the
    // output really lacks refuses the safe spelling too, and that refusal stands.
    if (entry.error == EEXIST) return engine::NameTry::Taken;
    return os::IsNameRefusedError(static_cast<uint32_t>(entry.error)) ? engine::NameTry::Refused : engine::NameTry::Failed;
  });
  lastRenaming = made.renaming;
  if (!made.made) entry.fd = -1;
  return entry;
}

const std::u16string& LastRenaming() { return lastRenaming; }

}  // namespace salvor::tsk
