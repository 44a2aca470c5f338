/*
 * Turns the bytes of a picture into a small upright JPEG. The type found in the bytes picks a
 * decoder, which feeds a scaler; the scaled rows are turned and then encoded in memory. Each
 * failure comes back as words in the result.
 */
#include "thumbnail.h"

#include <cstdlib>
#include <optional>

#include "image_kind.h"
#include "jpeg_guard.h"
#include "picture_orientation.h"

namespace salvor::web {
namespace {

constexpr int kThumbnailQuality = 82;

// Lives in the caller's frame and not in EncodeJpeg's, so that buffer and size still hold their
// values after a longjmp back into it.
struct JpegEncode {
  JpegGuard guard{};
  jpeg_compress_struct info{};
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
};

bool EncodeJpeg(const Picture& picture, JpegEncode& run, std::vector<uint8_t>* out) {
  jpeg_compress_struct& info = run.info;
  InstallGuard(run.guard, *reinterpret_cast<jpeg_common_struct*>(&info));
  // An error inside libjpeg lands here a second time with a nonzero value; the half-made
  // compressor and its buffer are released on this path.
  if (setjmp(run.guard.jump) != 0) {
    jpeg_destroy_compress(&info);
    std::free(run.buffer);
    return false;
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, &run.buffer, &run.size);
  info.image_width = picture.width;
  info.image_height = picture.height;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, kThumbnailQuality, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    // Widened to size_t before multiplying, so the offset cannot overflow 32 bits. A row 160
    // pixels wide takes 480 bytes. The cast is needed because libjpeg takes rows as non-const.
    auto* row = const_cast<JSAMPROW>(picture.rgb.data() + size_t{info.next_scanline} * picture.width * 3);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  out->assign(run.buffer, run.buffer + run.size);
  jpeg_destroy_compress(&info);
  std::free(run.buffer);
  return true;
}

using Decoder = bool (*)(const std::vector<uint8_t>&, uint32_t, DecodedPicture&);

Decoder DecoderOf(const std::string& type) {
  if (type == "image/jpeg") return DecodeJpeg;
  if (type == "image/png") return DecodePng;
  if (type == "image/gif") return DecodeGif;
  if (type == "image/bmp") return DecodeBmp;
  if (type == "image/webp") return DecodeWebp;
  if (type == "image/tiff") return DecodeTiff;
  return nullptr;
}

}  // namespace

Thumbnail MakeThumbnail(const std::vector<uint8_t>& bytes, uint32_t side) {
  Thumbnail thumbnail;
  const std::optional<std::string> type = ImageMediaType(bytes);
  const Decoder decode = type ? DecoderOf(*type) : nullptr;
  if (decode == nullptr) {
    thumbnail.why = "not a JPEG, PNG, GIF, BMP, WebP or TIFF picture";
    return thumbnail;
  }
  DecodedPicture decoded;
  if (!decode(bytes, side, decoded)) {
    thumbnail.why = decoded.why;
    return thumbnail;
  }
  const Picture shown = Upright(Picture{decoded.scaler->Finish(), decoded.width, decoded.height}, decoded.orientation);
  JpegEncode run;
  if (!EncodeJpeg(shown, run, &thumbnail.jpeg)) {
    thumbnail.why = "the thumbnail could not be written";
    return thumbnail;
  }
  // Taken after the turn, since a quarter turn swaps width and height.
  thumbnail.width = shown.width;
  thumbnail.height = shown.height;
  thumbnail.partial = decoded.partial;
  return thumbnail;
}

}  // namespace salvor::web
