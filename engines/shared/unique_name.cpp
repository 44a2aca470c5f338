#include "shared/unique_name.h"

#include "base/name_variant.h"
#include "base/safe_component.h"
#include "platform/escaped_names.h"

namespace salvor::engine {
namespace {

constexpr int kMaxNameVariants = 1000;

// The name, then its variants while taken: how the last try ended.
NameTry MakeFirstFree(std::u16string_view name, const MakeNameFn& make, UniqueName& out) {
  NameTry tried = NameTry::Failed;
  for (int k = 1; k <= kMaxNameVariants; ++k) {
    // The first name is nearly always free: only a taken one costs a variant.
    out.name = k == 1 ? std::u16string(name) : NameVariant(name, k);
    tried = make(out.name);
    if (tried != NameTry::Taken) break;
  }
  out.made = tried == NameTry::Made;
  return tried;
}

}  // namespace

UniqueName MakeUniqueName(std::u16string_view name, const MakeNameFn& make) {
  UniqueName out;
  if (MakeFirstFree(name, make, out) != NameTry::Refused) return out;
  const std::u16string shown = os::UnescapeText(name);
  const std::u16string safe = SafeComponent(shown, ComponentRules::Windows);
  if (safe == name) return out;  // no other spelling to try
  UniqueName second;
  if (MakeFirstFree(safe, make, second) == NameTry::Made) {
    second.renaming = u"the output folder refuses the name \"" + shown + u"\": saved as \"" + os::UnescapeText(second.name) + u"\"";
  }
  return second;
}

}  // namespace salvor::engine
