// Scales a picture down row by row, each output pixel the average of the input pixels it
// covers: a picture is never held whole at its own size.
#pragma once
#include <cstdint>
#include <vector>

namespace salvor::web {

// The size that fits a square of `side` pixels with the same proportions, never larger
// than the picture itself and at least one pixel each way.
void FitInto(uint32_t width, uint32_t height, uint32_t side, uint32_t* fitWidth, uint32_t* fitHeight);

class BoxScaler {
 public:
  BoxScaler(uint32_t inWidth, uint32_t inHeight, uint32_t outWidth, uint32_t outHeight);
  // The next input row: inWidth RGB pixels. Rows past the picture's height are ignored.
  void AddRow(const uint8_t* rgb);
  uint32_t rowsAdded() const { return row_; }
  // The output (outWidth x outHeight RGB); rows no input reached stay white.
  std::vector<uint8_t> Finish();

 private:
  void Flush();

  uint32_t inWidth_, inHeight_, outWidth_, outHeight_;
  std::vector<uint32_t> column_;  // the output column of each input column
  std::vector<uint32_t> sums_, counts_;
  std::vector<uint8_t> pixels_;
  uint32_t row_ = 0, outRow_ = 0;
};

}  // namespace salvor::web
