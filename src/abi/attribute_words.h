// The words of a node's attributes text that the plug-in and its hosts act on. The
// engine joins the words that apply with '|' ("DELETED|HIDDEN").
#pragma once
#include <string_view>

namespace salvor::abi {

inline constexpr std::u16string_view kAttributeDeleted = u"DELETED";
inline constexpr std::u16string_view kAttributeCarved = u"CARVED";  // found by its content
inline constexpr std::u16string_view kAttributeLink = u"LINK";      // a symbolic link

// Whether `wanted` is one of the words, blanks around a word not minded.
inline bool HasAttributeWord(std::u16string_view attributes, std::u16string_view wanted) {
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

}  // namespace salvor::abi
