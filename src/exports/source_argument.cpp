/*
 * Takes the last character off as a number: a path followed by a character of code 6 yields the
 * value 5.
 */
#include "exports/source_argument.h"

namespace salvor {

std::optional<SourceArgument> SplitSourceArgument(const char16_t* argument) {
  if (argument == nullptr) return std::nullopt;
  const WString text(argument);
  if (text.length() < 2) return std::nullopt;
  const char16_t last = text[text.length() - 1];
  return SourceArgument{text.Left(text.length() - 1), static_cast<uint32_t>(last) - 1u};
}

}  // namespace salvor
