// A camera stores a photo as its sensor saw it and says in EXIF how to turn it upright:
// the orientation numbers 1 to 8 (mirrored, turned a half, a quarter either way …).
#pragma once
#include <cstdint>
#include <vector>

namespace salvor::web {

struct Picture {
  std::vector<uint8_t> rgb;
  uint32_t width = 0, height = 0;
};

// The picture as it is meant to be seen; 1 and numbers past 8 leave it as it is.
Picture Upright(Picture stored, int orientation);

}  // namespace salvor::web
