// The picture formats the page may show, told by their first bytes (never by a name or
// an extension from the source): PNG, JPEG, GIF and BMP. Anything else, SVG and HTML
// included, is not served as an image.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace salvor::web {

// The media type of the bytes, or nullopt when they are none of the four.
std::optional<std::string> ImageMediaType(const std::vector<uint8_t>& bytes);

}  // namespace salvor::web
