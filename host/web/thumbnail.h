// A small picture made on the server from a picture's bytes, for the gallery: the bytes
// come from the source and are untrusted, so the page never gets them. They are decoded
// with the field's libraries (libjpeg-turbo, libpng) under limits (pixels declared,
// memory, progressive scans), scaled down by averaging and written anew as a small JPEG.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace salvor::web {

inline constexpr uint32_t kThumbnailSide = 160;
// A picture that says it has more pixels than this is not decoded.
inline constexpr uint64_t kMostPicturePixels = 64'000'000;

struct Thumbnail {
  std::vector<uint8_t> jpeg;  // empty when none could be made
  uint32_t width = 0, height = 0;
  bool partial = false;  // the picture is cut short or damaged: what could be read is shown
  std::string why;       // why there is none, in words
};

// A thumbnail of a JPEG or PNG, fitting a square of `side` pixels (never enlarged).
Thumbnail MakeThumbnail(const std::vector<uint8_t>& bytes, uint32_t side = kThumbnailSide);

}  // namespace salvor::web
