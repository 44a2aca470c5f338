/*
 * Leaves placing and cutting to WithinComponentLength: with k = 2, "a.txt" gives "a (2).txt", but
 * ".txt" gives ".txt (2)".
 */
#include "base/name_variant.h"

#include "base/safe_component.h"

namespace salvor {

std::u16string NameVariant(std::u16string_view component, int k) {
  const std::string digits = std::to_string(k);
  return WithinComponentLength(component, u" (" + std::u16string(digits.begin(), digits.end()) + u")");
}

}  // namespace salvor
