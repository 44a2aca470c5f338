// TIFF through libtiff, from memory: the first page only, read as RGBA a band of rows at
// a time (never the whole picture), with one allocation inside the library limited and
// its messages kept rather than printed. libtiff itself turns a mirrored or upside-down
// page upright; a page stored turned a quarter it only mirrors, and the rest is left to
// the turn every picture gets.
#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "picture_decode.h"

namespace salvor::web {
namespace {

constexpr tmsize_t kMostTiffAllocation = 64 << 20;
constexpr uint64_t kBandBytes = 16 << 20;

struct TiffSource {
  const std::vector<uint8_t>* bytes;
  uint64_t at = 0;
  std::string message;
};

tmsize_t ReadTiff(thandle_t handle, void* into, tmsize_t length) {
  auto* s = static_cast<TiffSource*>(handle);
  if (length < 0 || s->at > s->bytes->size()) return 0;
  const uint64_t n = std::min<uint64_t>(static_cast<uint64_t>(length), s->bytes->size() - s->at);
  std::memcpy(into, s->bytes->data() + s->at, n);
  s->at += n;
  return static_cast<tmsize_t>(n);
}

tmsize_t WriteTiff(thandle_t, void*, tmsize_t) { return 0; }

toff_t SeekTiff(thandle_t handle, toff_t offset, int whence) {
  auto* s = static_cast<TiffSource*>(handle);
  const uint64_t base = whence == SEEK_CUR ? s->at : whence == SEEK_END ? s->bytes->size() : 0;
  s->at = base + offset;
  return s->at;
}

int CloseTiff(thandle_t) { return 0; }
toff_t SizeOfTiff(thandle_t handle) { return static_cast<TiffSource*>(handle)->bytes->size(); }
int MapTiff(thandle_t, void**, toff_t*) { return 0; }
void UnmapTiff(thandle_t, void*, toff_t) {}

int TiffFailed(TIFF*, void* source, const char*, const char* format, va_list args) {
  char words[256];
  std::vsnprintf(words, sizeof words, format, args);
  auto* s = static_cast<TiffSource*>(source);
  if (s->message.empty()) s->message = words;
  return 1;
}

int TiffWarned(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TiffFile {
  TIFF* tiff = nullptr;
  ~TiffFile() {
    if (tiff != nullptr) TIFFClose(tiff);
  }
};

TIFF* Open(TiffSource& source) {
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  TIFFOpenOptionsSetMaxSingleMemAlloc(options, kMostTiffAllocation);
  TIFFOpenOptionsSetErrorHandlerExtR(options, TiffFailed, &source);
  TIFFOpenOptionsSetWarningHandlerExtR(options, TiffWarned, nullptr);
  TIFF* tiff = TIFFClientOpenExt("picture", "rm", &source, ReadTiff, WriteTiff, SeekTiff, CloseTiff, SizeOfTiff, MapTiff,
                                 UnmapTiff, options);
  TIFFOpenOptionsFree(options);
  return tiff;
}

// What remains to be done, as an EXIF orientation, to rows libtiff has read for the top
// left: it mirrors a page stored turned a quarter as it would an upright one of the same
// corner (the right-hand ones across, the bottom ones upside down) and turns none.
int TurnLeftToDo(uint16_t orientation) {
  switch (orientation) {
    case ORIENTATION_LEFTTOP: case ORIENTATION_RIGHTBOT: return 5;
    case ORIENTATION_RIGHTTOP: case ORIENTATION_LEFTBOT: return 7;
    default: return 1;
  }
}

std::string Unreadable(const TiffSource& source, const char* fallback) {
  return std::string("the picture cannot be read: ") + (source.message.empty() ? fallback : source.message.c_str());
}

}  // namespace

bool DecodeTiff(const std::vector<uint8_t>& bytes, uint32_t side, DecodedPicture& out) {
  TiffSource source{&bytes, 0, {}};
  TiffFile file{Open(source)};
  if (file.tiff == nullptr) return out.why = Unreadable(source, "not a TIFF file"), false;
  uint32_t width = 0, height = 0;
  TIFFGetField(file.tiff, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(file.tiff, TIFFTAG_IMAGELENGTH, &height);
  if (std::string refusal = PixelRefusal(width, height); !refusal.empty()) return out.why = refusal, false;
  char said[1024] = {};
  TIFFRGBAImage image{};
  if (!TIFFRGBAImageOK(file.tiff, said) || !TIFFRGBAImageBegin(&image, file.tiff, 1, said))
    return out.why = std::string("the picture cannot be read: ") + said, false;
  image.req_orientation = ORIENTATION_TOPLEFT;
  uint16_t orientation = ORIENTATION_TOPLEFT;
  TIFFGetFieldDefaulted(file.tiff, TIFFTAG_ORIENTATION, &orientation);
  out.orientation = TurnLeftToDo(orientation);
  out.Start(width, height, side);
  const uint32_t band = static_cast<uint32_t>(std::clamp<uint64_t>(kBandBytes / (uint64_t{width} * 4), 1, height));
  std::vector<uint32_t> raster(size_t{width} * band);
  std::vector<uint8_t> rgba(size_t{width} * 4);
  bool whole = true;
  for (uint32_t top = 0; top < height; top += band) {
    const uint32_t rows = std::min(band, height - top);
    image.row_offset = static_cast<int>(top);
    image.col_offset = 0;
    if (!TIFFRGBAImageGet(&image, raster.data(), width, rows)) {
      whole = false;
      break;
    }
    for (uint32_t y = 0; y < rows; ++y) {
      const uint32_t* row = raster.data() + size_t{y} * width;
      for (uint32_t x = 0; x < width; ++x) {
        rgba[x * 4] = static_cast<uint8_t>(TIFFGetR(row[x]));
        rgba[x * 4 + 1] = static_cast<uint8_t>(TIFFGetG(row[x]));
        rgba[x * 4 + 2] = static_cast<uint8_t>(TIFFGetB(row[x]));
        rgba[x * 4 + 3] = static_cast<uint8_t>(TIFFGetA(row[x]));
      }
      FlattenRgba(rgba.data(), out.rgb.data(), width);
      out.scaler->AddRow(out.rgb.data());
    }
  }
  TIFFRGBAImageEnd(&image);
  if (!whole && !out.SomeRows()) return out.why = Unreadable(source, "its pixels are damaged"), false;
  out.partial = !whole;
  return true;
}

}  // namespace salvor::web
