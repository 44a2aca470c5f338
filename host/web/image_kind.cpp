/*
 * Tells a picture's media type from its leading bytes alone, with nullopt when no signature
 * matches.
 */
#include "image_kind.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace salvor::web {

std::optional<std::string> ImageMediaType(const std::vector<uint8_t>& bytes) {
  struct Signature {
    std::string_view magic;
    const char* type;
  };
  // Lengths are spelled out because the TIFF signatures hold a zero byte, where a string_view made
  // from the bare literal would end.
  static constexpr std::array<Signature, 7> kSignatures{{
      {std::string_view("\x89PNG\r\n\x1a\n", 8), "image/png"},
      {std::string_view("\xff\xd8\xff", 3), "image/jpeg"},
      {std::string_view("GIF87a", 6), "image/gif"},
      {std::string_view("GIF89a", 6), "image/gif"},
      {std::string_view("BM", 2), "image/bmp"},
      {std::string_view("II*\0", 4), "image/tiff"},
      {std::string_view("MM\0*", 4), "image/tiff"},
  }};
  // The size test comes first, so short or empty input is never read past its end. The cast
  // matters where char is signed: '\x89' would be negative and never equal the byte 137.
  for (const Signature& s : kSignatures)
    if (bytes.size() >= s.magic.size() &&
        std::equal(s.magic.begin(), s.magic.end(), bytes.begin(), [](char m, uint8_t b) { return static_cast<uint8_t>(m) == b; }))
      return std::string(s.type);
  // RIFF, its size, then the form.
  if (bytes.size() >= 12 && std::equal(bytes.begin(), bytes.begin() + 4, "RIFF") && std::equal(bytes.begin() + 8, bytes.begin() + 12, "WEBP"))
    return std::string("image/webp");
  return std::nullopt;
}

}  // namespace salvor::web
