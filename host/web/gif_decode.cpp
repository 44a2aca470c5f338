// GIF through giflib: the first frame only (an animation's others are never read), its
// transparent colour over white. A frame is read row by row unless it is interlaced; then
// its colour indices, a byte a pixel, are read whole first (under kMostWholePictureBytes),
// and a cut one shows what its passes drew.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>

#include "picture_decode.h"

namespace salvor::web {
namespace {

struct GifSource {
  const std::vector<uint8_t>* bytes;
  size_t at = 0;
};

int ReadGif(GifFileType* gif, GifByteType* into, int length) {
  auto* source = static_cast<GifSource*>(gif->UserData);
  const size_t n = std::min(static_cast<size_t>(std::max(length, 0)), source->bytes->size() - source->at);
  std::memcpy(into, source->bytes->data() + source->at, n);
  source->at += n;
  return static_cast<int>(n);
}

struct GifCloser {
  GifFileType* gif;
  ~GifCloser() {
    int ignored = 0;
    if (gif != nullptr) DGifCloseFile(gif, &ignored);
  }
};

std::string GifWords(int error) {
  const char* words = GifErrorString(error);
  return std::string("the picture cannot be read: ") + (words != nullptr ? words : "an unknown GIF error");
}

void Colour(const uint8_t* indices, uint32_t width, const ColorMapObject& map, int transparent, uint8_t* rgb) {
  for (uint32_t x = 0; x < width; ++x) {
    const int index = indices[x];
    uint8_t* to = rgb + size_t{x} * 3;
    if (index == transparent || index >= map.ColorCount) {
      to[0] = to[1] = to[2] = 255;
    } else {
      const GifColorType& c = map.Colors[index];
      to[0] = c.Red, to[1] = c.Green, to[2] = c.Blue;
    }
  }
}

// Skips to the first frame, keeping the transparent colour its control block names.
bool FindFirstFrame(GifFileType* gif, int* transparent, std::string* why) {
  for (;;) {
    GifRecordType type;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) return *why = GifWords(gif->Error), false;
    if (type == TERMINATE_RECORD_TYPE) return *why = "the picture cannot be read: the GIF holds no frame", false;
    if (type == IMAGE_DESC_RECORD_TYPE) {
      if (DGifGetImageDesc(gif) == GIF_ERROR) return *why = GifWords(gif->Error), false;
      return true;
    }
    if (type != EXTENSION_RECORD_TYPE) continue;
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return *why = GifWords(gif->Error), false;
    GraphicsControlBlock control;
    if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4 &&
        DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK)
      *transparent = control.TransparentColor;
    while (block != nullptr)
      if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return *why = GifWords(gif->Error), false;
  }
}

}  // namespace

bool DecodeGif(const std::vector<uint8_t>& bytes, uint32_t side, DecodedPicture& out) {
  GifSource source{&bytes, 0};
  int error = 0;
  GifCloser file{DGifOpen(&source, ReadGif, &error)};
  if (file.gif == nullptr) return out.why = GifWords(error), false;
  GifFileType* gif = file.gif;
  int transparent = NO_TRANSPARENT_COLOR;
  if (!FindFirstFrame(gif, &transparent, &out.why)) return false;
  const GifImageDesc& frame = gif->Image;
  if (frame.Width <= 0 || frame.Height <= 0) return out.why = "the picture cannot be read: a frame of no pixels", false;
  const auto width = static_cast<uint32_t>(frame.Width), height = static_cast<uint32_t>(frame.Height);
  if (std::string refusal = PixelRefusal(width, height); !refusal.empty()) return out.why = refusal, false;
  const ColorMapObject* map = frame.ColorMap != nullptr ? frame.ColorMap : gif->SColorMap;
  if (map == nullptr) return out.why = "the picture cannot be read: the GIF has no colours", false;
  out.Start(width, height, side);
  out.row.resize(width);
  if (frame.Interlace) {
    if (uint64_t{width} * height > kMostWholePictureBytes) return out.why = "an interlaced picture too large to decode", false;
    std::vector<uint8_t> whole(size_t{width} * height);
    std::vector<bool> read(height);
    static constexpr uint32_t kFirst[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4 && !out.partial; ++pass)
      for (uint32_t y = kFirst[pass]; y < height && !out.partial; y += kStep[pass]) {
        out.partial = DGifGetLine(gif, whole.data() + size_t{y} * width, frame.Width) == GIF_ERROR;
        read[y] = !out.partial;
      }
    if (!read[0]) return out.why = GifWords(gif->Error), false;
    // A row a cut file never reached shows the nearest row above it, as the passes
    // before it drew it.
    for (uint32_t y = 0, shown = 0; y < height; ++y) {
      if (read[y]) shown = y;
      Colour(whole.data() + size_t{shown} * width, width, *map, transparent, out.rgb.data());
      out.scaler->AddRow(out.rgb.data());
    }
    return true;
  }
  for (uint32_t y = 0; y < height; ++y) {
    if (DGifGetLine(gif, out.row.data(), frame.Width) == GIF_ERROR) {
      // Rows read before the damage make a picture of their own.
      out.partial = out.SomeRows();
      if (!out.partial) out.why = GifWords(gif->Error);
      return out.partial;
    }
    Colour(out.row.data(), width, *map, transparent, out.rgb.data());
    out.scaler->AddRow(out.rgb.data());
  }
  return true;
}

}  // namespace salvor::web
