// A carver's input over a file in two pieces: its first `split` bytes from the
// candidate's start, the rest from `gap` bytes after them, up to `limit` bytes in all.
#pragma once
#include "carve_input.h"
#include "image_carve_input.h"

namespace salvor::carve {

class TwoPieceInput final : public CarveInput {
 public:
  TwoPieceInput(ScanSource& image, uint64_t start, uint64_t split, uint64_t gap, uint64_t limit, const uint8_t* cancel);

  // Bytes read from the image so far: the search's measure of work.
  uint64_t bytesRead() const { return bytesRead_; }

 private:
  bool ReadWithin(uint64_t offset, void* out, size_t length) override;
  uint64_t split_;
  ImageCarveInput first_, second_;
  uint64_t bytesRead_ = 0;
};

}  // namespace salvor::carve
