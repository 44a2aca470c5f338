/*
 * Turns or mirrors a picture by its EXIF orientation, walking the shown pixels and copying each
 * from where it is stored.
 */
#include "picture_orientation.h"

#include <cstring>
#include <utility>

namespace salvor::web {

Picture Upright(Picture stored, int orientation) {
  if (orientation < 2 || orientation > 8) return stored;
  const uint32_t w = stored.width, h = stored.height;
  // From 5 on, rows become columns, so width and height change places.
  const bool turned = orientation >= 5;
  Picture shown;
  shown.width = turned ? h : w;
  shown.height = turned ? w : h;
  shown.rgb.resize(stored.rgb.size());
  for (uint32_t y = 0; y < shown.height; ++y)
    for (uint32_t x = 0; x < shown.width; ++x) {
      // Where the pixel shown at (x, y) is stored.
      uint32_t fromX = x, fromY = y;
      switch (orientation) {
        case 2: fromX = w - 1 - x; break;
        case 3: fromX = w - 1 - x, fromY = h - 1 - y; break;
        case 4: fromY = h - 1 - y; break;
        case 5: fromX = y, fromY = x; break;
        // A stored 4x3 picture is shown as 3x4, and its top left pixel comes from stored (0, 2),
        // the bottom left.
        case 6: fromX = y, fromY = h - 1 - x; break;
        case 7: fromX = w - 1 - y, fromY = h - 1 - x; break;
        case 8: fromX = w - 1 - y, fromY = x; break;
      }
      std::memcpy(&shown.rgb[(size_t{y} * shown.width + x) * 3], &stored.rgb[(size_t{fromY} * w + fromX) * 3], 3);
    }
  return shown;
}

}  // namespace salvor::web
