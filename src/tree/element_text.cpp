/*
 * Gives views into an element's record without copying, so a result lives only as long as the
 * record or name behind it.
 */
#include "tree/element_text.h"

namespace salvor {
namespace {
// A field with room for 32 yields at most 31 characters, even when no zero ends it.
std::u16string_view Inline(const char16_t* field, size_t room) {
  size_t n = 0;
  while (n + 1 < room && field[n] != 0) ++n;  // the last character of a field is its NUL
  return {field, n};
}
}  // namespace

std::u16string_view ElementAttributes(const UGElement& e) { return Inline(e.attributes, kUGAttributesChars); }
std::u16string_view ElementCreated(const UGElement& e) { return Inline(e.created, kUGDateChars); }
std::u16string_view ElementModified(const UGElement& e) { return Inline(e.modified, kUGDateChars); }
std::u16string_view ElementName(const UGElement& e) {
  return e.name == nullptr ? std::u16string_view() : std::u16string_view(e.name);
}

std::u16string_view TrimBoth(std::u16string_view text, std::u16string_view chars) {
  const size_t first = text.find_first_not_of(chars);
  // Text made only of `chars` ends here; substr would throw on npos.
  if (first == std::u16string_view::npos) return {};
  const size_t last = text.find_last_not_of(chars);
  return text.substr(first, last - first + 1);
}

}  // namespace salvor
