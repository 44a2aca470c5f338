// PNG through libpng, row by row, under the library's own limits (width, height, chunk
// sizes) and ours (pixels declared; an interlaced picture is read whole first).
#include <png.h>

#include <cstring>

#include "picture_decode.h"

namespace salvor::web {
namespace {

// Made by DecodePng, outside the frame that calls setjmp: a longjmp runs no destructor in Decode
// and may leave its changed locals undefined, so what must outlast an error lives here.
struct PngDecode {
  const std::vector<uint8_t>* bytes = nullptr;
  size_t at = 0;
  png_structp png = nullptr;
  png_infop info = nullptr;
  bool interlaced = false;
  std::vector<uint8_t> whole;
  // The refusal's words, held here because png_error jumps away while they are in use.
  std::string said;
  std::string message;
};

void PngFailed(png_structp png, png_const_charp message) {
  auto* run = static_cast<PngDecode*>(png_get_error_ptr(png));
  run->message = message;
  png_longjmp(png, 1);
}

// Warnings are dropped and do not mark the picture partial.
void PngWarned(png_structp, png_const_charp) {}

void PngRead(png_structp png, png_bytep data, size_t length) {
  auto* run = static_cast<PngDecode*>(png_get_io_ptr(png));
  // The position never passes the size, so the subtraction cannot wrap; png_error does not return,
  // so nothing is copied from beyond the end.
  if (run->bytes->size() - run->at < length) png_error(png, "the picture is cut short");
  std::memcpy(data, run->bytes->data() + run->at, length);
  run->at += length;
}

bool Decode(const std::vector<uint8_t>& bytes, uint32_t side, PngDecode& run, DecodedPicture& out) {
  run.bytes = &bytes;
  run.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &run, PngFailed, PngWarned);
  if (run.png == nullptr) {
    out.why = "the PNG library could not start";
    return false;
  }
  run.info = png_create_info_struct(run.png);
  // A libpng error raised further down comes back to this line as a nonzero setjmp and runs the
  // clean-up below.
  if (run.info == nullptr || setjmp(png_jmpbuf(run.png)) != 0) {
    // Rows read before the damage make a picture of their own.
    const bool some = out.SomeRows() && !run.interlaced;
    if (!some) out.why = "the picture cannot be read: " + run.message;
    out.partial = some;
    png_destroy_read_struct(&run.png, &run.info, nullptr);
    return some;
  }
  png_set_user_limits(run.png, 1u << 16, 1u << 16);
  png_set_chunk_malloc_max(run.png, 8u << 20);
  png_set_chunk_cache_max(run.png, 256);
  png_set_read_fn(run.png, &run, PngRead);
  png_read_info(run.png, run.info);
  const uint32_t width = png_get_image_width(run.png, run.info), height = png_get_image_height(run.png, run.info);
  run.said = PixelRefusal(width, height);
  if (!run.said.empty()) png_error(run.png, run.said.c_str());
  // These steps bring palette, gray, 16-bit and transparent pictures to 8-bit RGBA, with alpha 255
  // where the picture has none. They must be set before png_read_update_info, which works out the
  // new row size.
  png_set_expand(run.png);
  png_set_scale_16(run.png);
  png_set_gray_to_rgb(run.png);
  png_set_add_alpha(run.png, 0xff, PNG_FILLER_AFTER);
  const int passes = png_set_interlace_handling(run.png);
  png_read_update_info(run.png, run.info);
  const size_t rowBytes = png_get_rowbytes(run.png, run.info);
  // FlattenRgba reads four bytes a pixel, so no other layout may get past this.
  if (rowBytes != size_t{width} * 4) png_error(run.png, "an unexpected pixel layout");
  out.Start(width, height, side);
  if (passes > 1) {
    run.interlaced = true;
    // At 4 bytes a pixel, 64 MiB just holds 4096x4096.
    if (uint64_t{rowBytes} * height > kMostWholePictureBytes) png_error(run.png, "an interlaced picture too large to decode");
    run.whole.resize(rowBytes * height);
    // A pass fills in only some of the pixels, into the same rows as the passes before it, so the
    // rows go to the scaler after the last pass.
    for (int pass = 0; pass < passes; ++pass)
      for (uint32_t y = 0; y < height; ++y) png_read_row(run.png, run.whole.data() + rowBytes * y, nullptr);
    for (uint32_t y = 0; y < height; ++y) {
      FlattenRgba(run.whole.data() + rowBytes * y, out.rgb.data(), width);
      out.scaler->AddRow(out.rgb.data());
    }
  } else {
    out.row.resize(rowBytes);
    for (uint32_t y = 0; y < height; ++y) {
      png_read_row(run.png, out.row.data(), nullptr);
      FlattenRgba(out.row.data(), out.rgb.data(), width);
      out.scaler->AddRow(out.rgb.data());
    }
  }
  // png_read_end is not called, so damage in chunks after the picture data does not matter.
  png_destroy_read_struct(&run.png, &run.info, nullptr);
  return true;
}

}  // namespace

bool DecodePng(const std::vector<uint8_t>& bytes, uint32_t side, DecodedPicture& out) {
  PngDecode run;
  return Decode(bytes, side, run, out);
}

}  // namespace salvor::web
