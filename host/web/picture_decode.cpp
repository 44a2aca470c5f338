/*
 * Holds the scaling set-up, the size check and the flattening onto white that picture decoders
 * share.
 */
#include "picture_decode.h"

namespace salvor::web {

void DecodedPicture::Start(uint32_t pictureWidth, uint32_t pictureHeight, uint32_t side) {
  FitInto(pictureWidth, pictureHeight, side, &width, &height);
  scaler.emplace(pictureWidth, pictureHeight, width, height);
  // One row at the picture's own width; the scaler makes it smaller.
  rgb.resize(size_t{pictureWidth} * 3);
}

std::string PixelRefusal(uint64_t width, uint64_t height) {
  if (width == 0 || height == 0) return "it says it has no pixels";
  if (width * height <= kMostPicturePixels) return {};
  return "it says it has " + std::to_string(width) + "x" + std::to_string(height) + " pixels, more than salvor decodes";
}

void FlattenRgba(const uint8_t* rgba, uint8_t* rgb, uint32_t width) {
  for (uint32_t x = 0; x < width; ++x) {
    const unsigned alpha = rgba[x * 4 + 3];
    // Weighs the colour against white: 100 at alpha 128 gives (12800 + 32385) / 255 = 177.
    for (int c = 0; c < 3; ++c) rgb[x * 3 + c] = static_cast<uint8_t>((rgba[x * 4 + c] * alpha + 255 * (255 - alpha)) / 255);
  }
}

}  // namespace salvor::web
