// PreviewText: the text a preview file shows, UTF-16 when the bytes look like it,
// otherwise text of the ANSI code page; up to the first zero character either way.
#pragma once
#include <vector>

#include "base/wstring.h"

namespace salvor {

WString PreviewText(const std::vector<uint8_t>& bytes);

}  // namespace salvor
