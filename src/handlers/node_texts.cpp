/*
 * Formats node properties as display text without looking at the tree.
 */
#include "handlers/node_texts.h"

#include <string>

#include "tree/tree.h"

namespace salvor {

WString SizeText(uint64_t bytes) {
  const std::u16string digits = [bytes] {
    std::u16string text;
    uint64_t rest = bytes;
    // Runs at least once, so a size of 0 gives "0" and not an empty text.
    do {
      text.insert(text.begin(), static_cast<char16_t>(u'0' + rest % 10));
      rest /= 10;
    } while (rest != 0);
    return text;
  }();
  std::u16string grouped;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A blank goes in where the digits left are a multiple of three: 1234567 becomes "1 234 567".
    if (i != 0 && (digits.size() - i) % 3 == 0) grouped += u' ';
    grouped += digits[i];
  }
  return WString(grouped);
}

WString ExtensionOf(const WString& name) {
  const std::u16string_view text = name.view();
  const size_t separator = text.find_last_of(u"\\/");
  const size_t start = separator == std::u16string_view::npos ? 0 : separator + 1;
  const size_t dot = text.rfind(u'.');
  // A dot in a directory name does not count: "a.b/c" gives an empty text, "a.b/c.txt" gives
  // ".txt".
  if (dot == std::u16string_view::npos || dot < start) return WString();
  return WString(text.substr(dot));
}

WString KindText(int32_t kind) {
  if (kind == kTreeFile) return WString(u"File");
  if (kind == kTreeFolder) return WString(u"Folder");
  return WString(u"Volume");
}

}  // namespace salvor
