#include "image_carve_input.h"

#include <algorithm>
#include <cstring>

#include "contract/engine_exports.h"

namespace salvor::carve {
namespace {
// Most candidates fail within their first bytes: the window starts small and doubles with
// each refill, so a sector that only looks like a file costs a small read.
constexpr size_t kFirstWindow = size_t{4} << 10;
constexpr size_t kWindow = size_t{1} << 20;
}

ImageCarveInput::ImageCarveInput(ScanSource& image, uint64_t start, uint64_t limit, const uint8_t* cancel)
    : CarveInput(limit), image_(image), start_(start), cancel_(cancel) {}

bool ImageCarveInput::ReadImage(uint64_t offset, void* out, size_t length) {
  if (KqCancelRequested(cancel_)) return false;
  return image_.Read(start_ + offset, out, length);
}

bool ImageCarveInput::ReadWithin(uint64_t offset, void* out, size_t length) {
  if (offset >= windowAt_ && offset - windowAt_ + length <= windowBytes_) {
    std::memcpy(out, window_.data() + (offset - windowAt_), length);
    return true;
  }
  if (length > kWindow / 2) return ReadImage(offset, out, length);
  nextWindow_ = std::min(kWindow, std::max(nextWindow_ * 2, std::max(kFirstWindow, length)));
  window_.resize(nextWindow_);
  windowAt_ = offset;
  windowBytes_ = static_cast<size_t>(std::min<uint64_t>(nextWindow_, limit() - offset));
  if (!ReadImage(windowAt_, window_.data(), windowBytes_)) {
    windowBytes_ = 0;
    return false;
  }
  std::memcpy(out, window_.data(), length);
  return true;
}

}  // namespace salvor::carve
