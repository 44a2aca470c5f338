// What every picture decoder hands the thumbnail maker: the picture's rows scaled down as
// they are read (a picture is never held whole at its own size unless its format makes it
// so, and then under a limit), whether it was cut short, and why there is nothing. The
// bytes come from the source and are untrusted: every decoder refuses a picture that
// claims more pixels than kMostPicturePixels before it allocates for them.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "box_scaler.h"

namespace salvor::web {

// A picture that says it has more pixels than this is not decoded.
inline constexpr uint64_t kMostPicturePixels = 64'000'000;
// A format read whole before it is scaled (an interlaced PNG or GIF) may take this much.
inline constexpr uint64_t kMostWholePictureBytes = 64ULL << 20;

struct DecodedPicture {
  std::optional<BoxScaler> scaler;
  uint32_t width = 0, height = 0;  // the scaled picture's
  std::vector<uint8_t> row, rgb;   // the decoder's own row buffers
  bool partial = false;            // cut short or damaged: what could be read is there
  int orientation = 1;             // as EXIF numbers it: 1 upright, 6 turned a quarter right to be upright …
  std::string why;                 // why there is nothing, in words
  // Sets the scaled size for a picture of width x height and starts the scaler.
  void Start(uint32_t pictureWidth, uint32_t pictureHeight, uint32_t side);
  bool SomeRows() const { return scaler && scaler->rowsAdded() > 0; }
};

// "it says it has WxH pixels, more than salvor decodes", or empty when the size may be decoded.
std::string PixelRefusal(uint64_t width, uint64_t height);

// RGBA (8 bits each) over white, into RGB.
void FlattenRgba(const uint8_t* rgba, uint8_t* rgb, uint32_t width);

// Each fills `out` from the bytes of one format (told by ImageMediaType) to fit `side`;
// false with out.why when nothing could be read.
bool DecodeJpeg(const std::vector<uint8_t>& bytes, uint32_t side, DecodedPicture& out);
bool DecodePng(const std::vector<uint8_t>& bytes, uint32_t side, DecodedPicture& out);
bool DecodeGif(const std::vector<uint8_t>& bytes, uint32_t side, DecodedPicture& out);
bool DecodeBmp(const std::vector<uint8_t>& bytes, uint32_t side, DecodedPicture& out);
bool DecodeWebp(const std::vector<uint8_t>& bytes, uint32_t side, DecodedPicture& out);
bool DecodeTiff(const std::vector<uint8_t>& bytes, uint32_t side, DecodedPicture& out);

}  // namespace salvor::web
