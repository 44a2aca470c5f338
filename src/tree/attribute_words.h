// The words of a node's attributes text that the plug-in itself acts on. The engine
// joins the words that apply with '|' ("DELETED|HIDDEN").
#pragma once
#include <string_view>

namespace salvor {

inline constexpr std::u16string_view kAttributeDeleted = u"DELETED";
inline constexpr std::u16string_view kAttributeCarved = u"CARVED";  // found by its content
inline constexpr std::u16string_view kAttributeLink = u"LINK";      // a symbolic link

// Whether `wanted` is one of the words, blanks around a word not minded.
bool HasAttributeWord(std::u16string_view attributes, std::u16string_view wanted);

}  // namespace salvor
