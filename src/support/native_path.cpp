/*
 * Strips the prefix before it converts separators, because the test looks for backslashes:
 * \\?\C:\a becomes C:/a where / is the separator.
 */
#include "support/native_path.h"

#include <string>

namespace salvor {

std::filesystem::path NativePath(std::u16string_view path) {
  if (path.starts_with(u"\\\\?\\")) path.remove_prefix(4);
  std::u16string text(path);
  if constexpr (std::filesystem::path::preferred_separator == '/') {
    for (char16_t& c : text)
      if (c == u'\\') c = u'/';
  }
  return std::filesystem::path(text);
}

}  // namespace salvor
