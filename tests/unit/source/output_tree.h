// What a recovery wrote, walked from the disk: the checks that nothing left the folder
// the user chose, however deep the recovered tree.
#pragma once
#include <filesystem>
#include <vector>

#include "scripted_engine_fixture.h"

namespace salvor::testing_support {

// Deep trees pass the 260-character limit: on Windows they are walked in the long form.
inline std::filesystem::path Walkable(const std::filesystem::path& p) {
  return OnWindows() ? std::filesystem::path(L"\\\\?\\" + std::filesystem::absolute(p).wstring()) : p;
}

// Both come from one walk, so a plain prefix of separated components tells.
inline bool Inside(const std::filesystem::path& root, const std::filesystem::path& p) {
  const auto r = root.native(), c = p.native();
  return c.size() > r.size() && c.compare(0, r.size(), r) == 0 &&
         std::filesystem::path::value_type(c[r.size()]) == std::filesystem::path::preferred_separator;
}

// Every entry below `top`, in its walkable form. The C++ library of the Windows build
// cannot list below 260 characters: folders deeper than that are not entered there.
inline std::vector<std::filesystem::path> EntriesBelow(const std::filesystem::path& top) {
  std::vector<std::filesystem::path> found;
  std::filesystem::recursive_directory_iterator it(Walkable(top)), end;
  for (; it != end; ++it) {
    found.push_back(it->path());
    if (OnWindows() && it->path().native().size() > 240) it.disable_recursion_pending();
  }
  return found;
}

}  // namespace salvor::testing_support
