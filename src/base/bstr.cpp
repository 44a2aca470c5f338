/*
 * Converts between BSTRs and the program's own strings; whoever calls AllocBstr must free the
 * result with SysFreeString.
 */
#include "base/bstr.h"

#include <new>

namespace salvor {

WString TextOfBstr(BSTR b) {
  if (b == nullptr) return WString();
  return WString(static_cast<const char16_t*>(b));  // up to the first zero character
}

BSTR AllocBstr(std::u16string_view text) {
  // At two bytes a character this keeps the byte length below 2^31, so neither the cast nor the
  // 32-bit length prefix overflows.
  if (text.size() > 0x3FFFFFF0u) throw std::bad_alloc();
  BSTR b = SysAllocStringLen(text.data(), static_cast<uint32_t>(text.size()));
  if (b == nullptr) throw std::bad_alloc();
  return b;
}

}  // namespace salvor
