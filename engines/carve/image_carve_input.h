// A carver's input over the source image: bytes from a candidate's start up to the end
// of the space being scanned, read through a window so that a carver's small reads cost
// one image read per window. The cancel byte ends every read.
#pragma once
#include <vector>

#include "carve_input.h"
#include "scan_source.h"

namespace salvor::carve {

class ImageCarveInput final : public CarveInput {
 public:
  ImageCarveInput(ScanSource& image, uint64_t start, uint64_t limit, const uint8_t* cancel);

 private:
  bool ReadWithin(uint64_t offset, void* out, size_t length) override;
  bool ReadImage(uint64_t offset, void* out, size_t length);
  ScanSource& image_;
  uint64_t start_;
  const uint8_t* cancel_;
  std::vector<uint8_t> window_;
  uint64_t windowAt_ = 0;
  size_t windowBytes_ = 0;
  size_t nextWindow_ = 0;  // the size of the window's next refill (after doubling)
};

}  // namespace salvor::carve
