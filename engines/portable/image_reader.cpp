/*
 * Clips and counts reads, shifts a window's reads into its base reader, and picks the reader for a
 * source path: a device first, then a raw image, which a VHD reader may take over.
 */
#include "image_reader.h"

#include <algorithm>

#include "device_image.h"
#include "raw_image.h"
#include "vhd_image.h"

namespace salvor::portable {

size_t ImageReader::Read(uint64_t offset, void* buffer, size_t length) {
  if (offset >= size() || length == 0) return 0;
  // The test above keeps this subtraction from wrapping: with size 1000 and offset 990, a request
  // for 64 bytes becomes 10.
  length = static_cast<size_t>(std::min<uint64_t>(length, size() - offset));
  const size_t got = ReadAt(offset, buffer, length);
  bytesRead_ += got;
  return got;
}

size_t ReaderWindow::ReadAt(uint64_t offset, void* buffer, size_t length) {
  return base_.Read(offset_ + offset, buffer, length);
}

OpenedImage OpenImage(std::u16string_view path) {
  if (std::optional<OpenedImage> device = OpenDeviceImage(path)) return std::move(*device);
  OpenedImage opened = OpenRawImage(path);
  if (!opened.image) return opened;
  if (std::unique_ptr<ImageReader> vhd = OpenVhdImage(opened.image, &opened.why)) {
    opened.image = std::move(vhd);
  } else if (!opened.why.empty()) {
    opened.image.reset();  // a VHD this engine cannot read, said so
  }
  return opened;
}

}  // namespace salvor::portable
