/*
 * Fills a fixed char field and keeps one byte back for the zero: "abcdef" into 4 bytes leaves
 * "abc".
 */
#include "shared/drive_fields.h"

#include <algorithm>
#include <cstring>

namespace salvor::engine {

void CopyDriveField(char* field, std::size_t size, const std::string& text) {
  if (size == 0) return;
  const std::size_t n = std::min(text.size(), size - 1);
  std::memcpy(field, text.data(), n);
  field[n] = 0;
}

}  // namespace salvor::engine
