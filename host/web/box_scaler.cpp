/*
 * Shrinks an RGB picture by averaging while its rows arrive. Each row is added to sums kept per
 * output column; when the input reaches another output row, the sums become averaged pixels and
 * are cleared. Finish writes the last pending row and moves the pixels out, so it comes once,
 * after the last AddRow.
 */
#include "box_scaler.h"

#include <algorithm>

namespace salvor::web {

// The short side can divide down to 0, hence the floor of 1: 5000x10 into 256 gives 10 * 256 /
// 5000 = 0, so 256x1.
void FitInto(uint32_t width, uint32_t height, uint32_t side, uint32_t* fitWidth, uint32_t* fitHeight) {
  if (width <= side && height <= side) {
    *fitWidth = std::max<uint32_t>(width, 1);
    *fitHeight = std::max<uint32_t>(height, 1);
  } else if (width >= height) {
    *fitWidth = side;
    *fitHeight = std::max<uint32_t>(1, static_cast<uint32_t>(uint64_t{height} * side / width));
  } else {
    *fitHeight = side;
    *fitWidth = std::max<uint32_t>(1, static_cast<uint32_t>(uint64_t{width} * side / height));
  }
}

BoxScaler::BoxScaler(uint32_t inWidth, uint32_t inHeight, uint32_t outWidth, uint32_t outHeight)
    : inWidth_(inWidth),
      inHeight_(inHeight),
      outWidth_(outWidth),
      outHeight_(outHeight),
      column_(inWidth),
      sums_(size_t{outWidth} * 3),
      counts_(outWidth),
      pixels_(size_t{outWidth} * outHeight * 3, 255) {
  // Four input columns onto two output columns map to 0, 0, 1, 1.
  for (uint32_t x = 0; x < inWidth; ++x) column_[x] = static_cast<uint32_t>(uint64_t{x} * outWidth / inWidth);
}

void BoxScaler::AddRow(const uint8_t* rgb) {
  if (row_ >= inHeight_) return;
  const auto target = static_cast<uint32_t>(uint64_t{row_} * outHeight_ / inHeight_);
  if (target != outRow_) {
    // Flush writes to row outRow_, so it must run before outRow_ changes.
    Flush();
    outRow_ = target;
  }
  for (uint32_t x = 0; x < inWidth_; ++x) {
    const uint32_t to = column_[x];
    sums_[to * 3] += rgb[x * 3];
    sums_[to * 3 + 1] += rgb[x * 3 + 1];
    sums_[to * 3 + 2] += rgb[x * 3 + 2];
    ++counts_[to];
  }
  ++row_;
}

void BoxScaler::Flush() {
  uint8_t* out = pixels_.data() + size_t{outRow_} * outWidth_ * 3;
  for (uint32_t x = 0; x < outWidth_; ++x) {
    // No input fell here: skipping avoids a division by zero and keeps the white fill.
    if (counts_[x] == 0) continue;
    for (int c = 0; c < 3; ++c) out[x * 3 + c] = static_cast<uint8_t>(sums_[x * 3 + c] / counts_[x]);
  }
  std::fill(sums_.begin(), sums_.end(), 0);
  std::fill(counts_.begin(), counts_.end(), 0);
}

std::vector<uint8_t> BoxScaler::Finish() {
  if (row_ > 0) Flush();
  return std::move(pixels_);
}

}  // namespace salvor::web
