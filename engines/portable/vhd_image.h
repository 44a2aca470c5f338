// A VHD (fixed or dynamic) read as the disk it holds.
#pragma once
#include <memory>
#include <string>

#include "image_reader.h"

namespace salvor::portable {

// The disk inside `file` when it is a VHD (it takes the file over); null when it is
// none (`why` left empty) or one this engine cannot read (`why` says so).
std::unique_ptr<ImageReader> OpenVhdImage(std::unique_ptr<ImageReader>& file, std::u16string* why);

}  // namespace salvor::portable
