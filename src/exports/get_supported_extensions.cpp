/*
 * Copies one file pattern with its terminator, so the buffer needs six char16_t.
 */
#include <algorithm>
#include <iterator>

#include "exports/product_info_points.h"

void SALVOR_CDECL GetSupportedExtensions(char16_t* buffer) {
  static constexpr char16_t kPattern[] = u"*.dmp";
  if (buffer != nullptr) std::copy(std::begin(kPattern), std::end(kPattern), buffer);
}
