// What owning a source's or an image's handle means on every system: closed once, moved
// without a second close.
#include "platform/rescue_io.h"

#include <utility>

namespace salvor::os {

RescueSource::~RescueSource() { CloseRescueHandle(handle_); }
RescueSource::RescueSource(RescueSource&& other) noexcept { *this = std::move(other); }
RescueSource& RescueSource::operator=(RescueSource&& other) noexcept {
  if (this != &other) {
    CloseRescueHandle(handle_);
    handle_ = std::exchange(other.handle_, kClosed);
    size_ = other.size_;
    sectorSize_ = other.sectorSize_;
    direct_ = other.direct_;
  }
  return *this;
}

ImageTarget::~ImageTarget() { CloseRescueHandle(handle_); }
ImageTarget::ImageTarget(ImageTarget&& other) noexcept { *this = std::move(other); }
ImageTarget& ImageTarget::operator=(ImageTarget&& other) noexcept {
  if (this != &other) {
    CloseRescueHandle(handle_);
    handle_ = std::exchange(other.handle_, kClosed);
  }
  return *this;
}

}  // namespace salvor::os
