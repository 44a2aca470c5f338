// The picture formats the page may show, told by their first bytes (never by a name or
// an extension from the source): PNG, JPEG, GIF, BMP, TIFF and WebP. Anything else, SVG
// and HTML included, is no picture.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace salvor::web {

// The media type of the bytes, or nullopt when they are none of these.
std::optional<std::string> ImageMediaType(const std::vector<uint8_t>& bytes);

}  // namespace salvor::web
