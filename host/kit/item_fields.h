// The columns of a file-list row (an item answer) by their field names, as hosts read them.
#pragma once
#include <cstdint>
#include <string_view>

#include "kit/decoded_records.h"

namespace salvor::kit {

// The field of that name, or null.
const Field* FieldNamed(const ItemInfo& item, std::u16string_view name);

// The digits of a grouped size text ("5 000 000 000"): the item's 32-bit size field
// holds only the low word.
uint64_t SizeOfGroupedText(std::u16string_view text);

}  // namespace salvor::kit
