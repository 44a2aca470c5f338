// A drive, a partition of one or a volume as the source, named as the drive list names
// it or by its device path, read through the platform layer's sector-aligned reader.
#pragma once
#include <optional>
#include <string_view>

#include "image_reader.h"

namespace salvor::portable {

// Nothing when the source names no device (it is then a file); else the opened device,
// or why it did not open.
std::optional<OpenedImage> OpenDeviceImage(std::u16string_view source);

}  // namespace salvor::portable
