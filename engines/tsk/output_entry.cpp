#include "output_entry.h"

#include <fcntl.h>

#include <cerrno>

#include "base/name_variant.h"
#include "base/safe_component.h"
#include "platform/escaped_names.h"
#include "platform/utf8.h"

namespace salvor::tsk {
namespace {

constexpr int kMaxNameVariants = 1000;

thread_local std::u16string lastRenaming;

bool RefusesName(int error) { return error == EINVAL || error == EILSEQ; }

// The name, then its variants while taken. False when no name was free.
bool MakeFirstFree(const std::string& directory, const std::u16string& name, MakeEntryFn make, OutputEntry& entry) {
  for (int k = 1; k <= kMaxNameVariants; ++k) {
    // The first name is nearly always free: only a taken one costs a variant.
    entry.path = directory + Utf16ToUtf8(k == 1 ? name : NameVariant(name, k));
    entry.fd = make(entry.path);
    if (entry.fd >= 0) return true;
    entry.error = errno;
    if (entry.error != EEXIST) return false;
  }
  return false;
}

}  // namespace

int MakeNewFile(const std::string& path) { return open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666); }

OutputEntry CreateUniqueEntry(const std::string& directory, std::u16string_view component, MakeEntryFn make) {
  lastRenaming.clear();
  OutputEntry entry;
  const std::u16string spelled = os::UnescapeComponent(component);
  if (MakeFirstFree(directory, spelled, make, entry) || !RefusesName(entry.error)) return entry;
  const std::u16string safe = SafeComponent(spelled, ComponentRules::Windows);
  if (safe == spelled) return entry;  // no other spelling to try
  entry = OutputEntry{};
  if (MakeFirstFree(directory, safe, make, entry)) {
    lastRenaming = u"the output folder refuses the name \"" + spelled + u"\": saved as \"" +
                   Utf8ToUtf16(entry.path.substr(directory.size())) + u"\"";
  }
  return entry;
}

const std::u16string& LastRenaming() { return lastRenaming; }

}  // namespace salvor::tsk
