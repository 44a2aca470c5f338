/*
 * Reads the base image, then lets the overlay alter just the bytes that arrived.
 */
#include "repaired_image.h"

namespace salvor::portable {

size_t RepairedImage::ReadAt(uint64_t offset, void* buffer, size_t length) {
  const size_t got = base_->Read(offset, buffer, length);
  overlay_.Apply(offset, static_cast<char*>(buffer), got);
  return got;
}

engine::ImageBytes RepairedImage::Bytes() {
  engine::ImageBytes bytes;
  bytes.size = size();
  // The function keeps this, so it must not outlive the image; a short read gives nullopt, not a
  // partial string.
  bytes.read = [this](uint64_t at, uint64_t length) -> std::optional<std::string> {
    std::string out(static_cast<size_t>(length), '\0');
    if (Read(at, out.data(), out.size()) != out.size()) return std::nullopt;
    return out;
  };
  return bytes;
}

}  // namespace salvor::portable
