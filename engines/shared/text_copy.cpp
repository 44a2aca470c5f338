/*
 * Copies at most chars - 1 characters: "abcdef" into 4 arrives as "abc", and the returned 6 shows
 * the cut.
 */
#include "shared/text_copy.h"

#include <algorithm>

namespace salvor::engine {

int32_t CopyText(const std::u16string& text, char16_t* to, int32_t chars) {
  if (to != nullptr && chars > 0) {
    const size_t n = std::min(text.size(), static_cast<size_t>(chars) - 1);
    std::copy_n(text.data(), n, to);
    to[n] = 0;
  }
  return static_cast<int32_t>(text.size());
}

}  // namespace salvor::engine
