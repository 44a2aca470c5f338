// A picture made on the server from a picture's bytes, for the gallery's thumbnails and
// the details pane: the bytes come from the source and are untrusted, so the page never
// gets them. They are decoded with the field's libraries (libjpeg-turbo, libpng, giflib,
// libwebp, libtiff; BMP by a reader of our own) under limits (pixels declared, memory,
// progressive scans, the first frame only), scaled down by averaging, turned upright as
// the photo's orientation says and written anew as a JPEG.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "picture_decode.h"

namespace salvor::web {

inline constexpr uint32_t kThumbnailSide = 160;
// The details pane's picture.
inline constexpr uint32_t kShownPictureSide = 1280;

struct Thumbnail {
  std::vector<uint8_t> jpeg;  // empty when none could be made
  uint32_t width = 0, height = 0;
  bool partial = false;  // the picture is cut short or damaged: what could be read is shown
  std::string why;       // why there is none, in words
};

// A picture of a JPEG, PNG, GIF, BMP, WebP or TIFF file, fitting a square of `side`
// pixels (never enlarged).
Thumbnail MakeThumbnail(const std::vector<uint8_t>& bytes, uint32_t side = kThumbnailSide);

}  // namespace salvor::web
