// A raw image: one file, or the segments of a split image read as one.
#pragma once
#include <string_view>

#include "image_reader.h"

namespace salvor::portable {

OpenedImage OpenRawImage(std::u16string_view path);

}  // namespace salvor::portable
