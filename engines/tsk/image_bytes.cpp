/*
 * Checks a range against the image's size before allocating a buffer for it and reading.
 */
#include "image_bytes.h"

namespace salvor::tsk {

std::optional<std::string> ReadImageBytes(TSK_IMG_INFO* image, uint64_t at, uint64_t length) {
  // Subtracting `at` from the size cannot wrap here, whereas at + length could.
  if (length == 0 || image->size < 0 || at > static_cast<uint64_t>(image->size) ||
      length > static_cast<uint64_t>(image->size) - at)
    return std::nullopt;
  std::string bytes(length, '\0');
  if (tsk_img_read(image, static_cast<TSK_OFF_T>(at), bytes.data(), length) != static_cast<ssize_t>(length)) {
    tsk_error_reset();
    return std::nullopt;
  }
  return bytes;
}

}  // namespace salvor::tsk
