// The source's image with the file systems' own copies laid over their damaged places
// (engines/shared/repair_overlay.h): every read of the parse and of the saves passes
// through it, and the source itself is never written.
#pragma once
#include <memory>

#include "image_reader.h"
#include "shared/image_bytes.h"
#include "shared/repair_overlay.h"

namespace salvor::portable {

class RepairedImage final : public ImageReader {
 public:
  explicit RepairedImage(std::unique_ptr<ImageReader> base) : base_(std::move(base)) {}
  uint64_t size() const override { return base_->size(); }
  engine::RepairOverlay& overlay() { return overlay_; }
  // The image as the copies' finders read it.
  engine::ImageBytes Bytes();

 protected:
  size_t ReadAt(uint64_t offset, void* buffer, size_t length) override;

 private:
  std::unique_ptr<ImageReader> base_;
  engine::RepairOverlay overlay_;
};

}  // namespace salvor::portable
