#include "tree/attribute_words.h"

namespace salvor {

bool HasAttributeWord(std::u16string_view attributes, std::u16string_view wanted) {
  std::u16string_view rest = attributes;
  while (!rest.empty()) {
    const size_t bar = rest.find(u'|');
    std::u16string_view word = rest.substr(0, bar);
    while (!word.empty() && word.front() == u' ') word.remove_prefix(1);
    while (!word.empty() && word.back() == u' ') word.remove_suffix(1);
    if (word == wanted) return true;
    if (bar == std::u16string_view::npos) break;
    rest.remove_prefix(bar + 1);
  }
  return false;
}

}  // namespace salvor
