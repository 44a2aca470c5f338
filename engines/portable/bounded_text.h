// A text handed over the contract, read no further than any path the system composes.
#pragma once
#include <cstddef>
#include <string_view>

namespace salvor::portable {

inline std::u16string_view BoundedText(const char16_t* text) {
  constexpr size_t kMaxTextChars = 32768;
  size_t n = 0;
  while (n < kMaxTextChars && text[n] != 0) ++n;
  return {text, n};
}

}  // namespace salvor::portable
