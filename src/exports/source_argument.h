// The source argument of FileRecover: the path followed by one extra character whose
// code minus 1 is the pass-through value handed to the parse engine.
#pragma once
#include <cstdint>
#include <optional>

#include "base/wstring.h"

namespace salvor {

struct SourceArgument {
  WString path;
  uint32_t passThrough = 0;  // its low byte goes into the initialisation record
};

// Null for a null argument or one of fewer than two characters.
std::optional<SourceArgument> SplitSourceArgument(const char16_t* argument);

}  // namespace salvor
