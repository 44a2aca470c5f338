#include <cstring>

#include "exports/product_info_points.h"

namespace {
constexpr char kFilter[] = "Disk Image (*.dmp)|*.dmp";
}

// The filter's terminator is not copied: a buffer of 25 bytes or more is terminated by
// the zero fill, a smaller one gets the text cut and unterminated.
int32_t SALVOR_CDECL GetFileExtensions(char** buffer, int32_t size) {
  if (buffer == nullptr || *buffer == nullptr || size <= 0) return 0;
  std::memset(*buffer, 0, static_cast<size_t>(size));
  const int32_t length = static_cast<int32_t>(sizeof(kFilter) - 1);
  const int32_t copied = size < length ? size : length;
  std::memcpy(*buffer, kFilter, static_cast<size_t>(copied));
  return copied;
}
