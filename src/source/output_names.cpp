#include "source/output_names.h"

#include "base/name_upcase.h"
#include "base/name_variant.h"
#include "base/safe_component.h"
#include "platform/escaped_names.h"
#include "platform/file.h"
#include "tree/tree.h"

namespace salvor {
namespace {

// Two names are one in a folder when they are one on FAT, exFAT or NTFS: the name an
// output on Linux that refuses it writes instead ("a:b.txt" as "a_b.txt"), without case.
std::u16string ComparisonKey(std::u16string_view component) {
  return UpcasedName(SafeComponent(os::UnescapeText(component), ComponentRules::Windows));
}

}  // namespace

WString OutputNames::Claim(const WString& directory, const xTree* node, const WString& component) {
  Folder& folder = folders_[std::u16string(directory.view())];
  if (const auto it = folder.claimed.find(node); it != folder.claimed.end()) return WString(std::u16string_view(it->second));
  const std::u16string key = ComparisonKey(component.view());
  // A folder already there is written into, as a recovery always has (what is in it
  // is looked at file by file); a file is never written over one.
  const bool lookOnDisk = !folder.made && node->kind() == kTreeFile;
  auto isFree = [&](const std::u16string& name, const std::u16string& nameKey) {
    if (folder.taken.count(nameKey) != 0) return false;
    return !lookOnDisk || !os::PathExists((directory + std::u16string_view(name)).view());
  };
  std::u16string chosen(component.view());
  std::u16string chosenKey = key;
  if (!isFree(chosen, chosenKey)) {
    int& next = folder.nextVariant.try_emplace(key, 2).first->second;
    // Ends: each variant is a new name, and the folder holds finitely many.
    for (;; ++next) {
      chosen = NameVariant(component.view(), next);
      chosenKey = ComparisonKey(chosen);
      if (isFree(chosen, chosenKey)) break;
    }
    ++next;
  }
  folder.taken.insert(std::move(chosenKey));
  folder.claimed.emplace(node, chosen);
  return WString(std::u16string_view(chosen));
}

void OutputNames::Made(const WString& directory) { folders_[std::u16string(directory.view())].made = true; }

void OutputNames::Forget(const WString& directory) { folders_.erase(std::u16string(directory.view())); }

void OutputNames::Clear() { folders_.clear(); }

}  // namespace salvor
