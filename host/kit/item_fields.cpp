/*
 * Finds a row's column by name, the first match winning, and reads "5 000 000 000" as 5000000000
 * by skipping every non-digit.
 */
#include "kit/item_fields.h"

namespace salvor::kit {

const Field* FieldNamed(const ItemInfo& item, std::u16string_view name) {
  for (const Field& f : item.fields)
    if (f.name == name) return &f;
  return nullptr;
}

uint64_t SizeOfGroupedText(std::u16string_view text) {
  uint64_t size = 0;
  for (char16_t c : text)
    if (c >= u'0' && c <= u'9') size = size * 10 + static_cast<uint64_t>(c - u'0');
  return size;
}

}  // namespace salvor::kit
