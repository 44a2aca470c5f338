#include "output_entry.h"

#include <cerrno>

#include "base/name_variant.h"
#include "base/safe_component.h"
#include "platform/escaped_names.h"
#include "platform/utf8.h"

namespace salvor::tsk {
namespace {

constexpr int kMaxNameVariants = 1000;

thread_local std::u16string lastRenaming;

// fusefat answers EPERM where the kernel's FAT driver says EINVAL. A permission the
// output really lacks refuses the safe spelling too, and that refusal stands.
bool RefusesName(int error) { return error == EINVAL || error == EILSEQ || error == EPERM; }

// The name, then its variants while taken. False when no name was free.
bool MakeFirstFree(const std::u16string& name, const MakeEntryFn& make, OutputEntry& entry) {
  for (int k = 1; k <= kMaxNameVariants; ++k) {
    // The first name is nearly always free: only a taken one costs a variant.
    entry.name = Utf16ToUtf8(k == 1 ? name : NameVariant(name, k));
    entry.fd = make(entry.name);
    if (entry.fd >= 0) return true;
    entry.error = errno;
    if (entry.error != EEXIST) return false;
  }
  return false;
}

}  // namespace

OutputEntry CreateUniqueEntry(std::u16string_view component, const MakeEntryFn& make) {
  lastRenaming.clear();
  OutputEntry entry;
  const std::u16string spelled = os::UnescapeComponent(component);
  if (MakeFirstFree(spelled, make, entry) || !RefusesName(entry.error)) return entry;
  const std::u16string safe = SafeComponent(spelled, ComponentRules::Windows);
  if (safe == spelled) return entry;  // no other spelling to try
  entry = OutputEntry{};
  if (MakeFirstFree(safe, make, entry)) {
    lastRenaming = u"the output folder refuses the name \"" + spelled + u"\": saved as \"" +
                   Utf8ToUtf16(entry.name) + u"\"";
  }
  return entry;
}

const std::u16string& LastRenaming() { return lastRenaming; }

}  // namespace salvor::tsk
