// JPEG through libjpeg-turbo: scaled by the library as it decodes, under a memory limit
// (a progressive picture keeps all its coefficients), with the EXIF orientation read from
// its APP1 segment.
#include <cstring>

#include "carve/carve_input.h"
#include "carve/exif_date.h"
#include "jpeg_guard.h"
#include "picture_decode.h"

namespace salvor::web {
namespace {

constexpr long kJpegMemory = 128L << 20;
constexpr unsigned kLargestSegment = 0xFFFF;

struct JpegDecode {
  JpegGuard guard{};
  jpeg_decompress_struct info{};
};

// Adobe's CMYK (and YCCK, which the library turns into it) is stored inverted.
void CmykToRgb(const uint8_t* cmyk, uint8_t* rgb, uint32_t width) {
  for (uint32_t x = 0; x < width; ++x) {
    const unsigned k = cmyk[x * 4 + 3];
    for (int c = 0; c < 3; ++c) rgb[x * 3 + c] = static_cast<uint8_t>(cmyk[x * 4 + c] * k / 255);
  }
}

int OrientationOf(const jpeg_decompress_struct& info) {
  for (jpeg_saved_marker_ptr m = info.marker_list; m != nullptr; m = m->next) {
    if (m->marker != JPEG_APP0 + 1) continue;
    carve::MemoryCarveInput in(m->data, m->data_length);
    if (const int orientation = carve::ReadExifOrientation(in, 0, m->data_length); orientation != 1) return orientation;
  }
  return 1;
}

bool Decode(const std::vector<uint8_t>& bytes, uint32_t side, JpegDecode& run, DecodedPicture& out) {
  jpeg_decompress_struct& info = run.info;
  InstallGuard(run.guard, *reinterpret_cast<jpeg_common_struct*>(&info));
  if (setjmp(run.guard.jump) != 0) {
    // Rows read before the damage make a picture of their own.
    const bool some = out.SomeRows();
    if (!some) out.why = std::string("the picture cannot be read: ") + run.guard.message;
    out.partial = some;
    jpeg_destroy_decompress(&info);
    return some;
  }
  jpeg_create_decompress(&info);
  run.guard.decompressing = &info;
  info.progress = &run.guard.progress;
  info.mem->max_memory_to_use = kJpegMemory;
  jpeg_save_markers(&info, JPEG_APP0 + 1, kLargestSegment);
  jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&info, TRUE);
  // Held by the caller: a longjmp runs no destructor of this frame.
  out.why = PixelRefusal(info.image_width, info.image_height);
  if (!out.why.empty()) JpegRefuse(run.guard, out.why.c_str());
  out.orientation = OrientationOf(info);
  FitInto(info.image_width, info.image_height, side, &out.width, &out.height);
  // The library scales by 1/2, 1/4 or 1/8 as it decodes: the largest step that keeps
  // at least the scaled picture's pixels.
  info.scale_num = 1;
  info.scale_denom = 1;
  for (unsigned denom : {8u, 4u, 2u})
    if (info.image_width / denom >= out.width && info.image_height / denom >= out.height) {
      info.scale_denom = denom;
      break;
    }
  const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  jpeg_start_decompress(&info);
  out.scaler.emplace(info.output_width, info.output_height, out.width, out.height);
  out.row.resize(size_t{info.output_width} * static_cast<size_t>(info.output_components));
  out.rgb.resize(size_t{info.output_width} * 3);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = out.row.data();
    if (jpeg_read_scanlines(&info, &row, 1) != 1) break;
    if (cmyk) CmykToRgb(out.row.data(), out.rgb.data(), info.output_width);
    out.scaler->AddRow(cmyk ? out.rgb.data() : out.row.data());
  }
  out.partial = info.err->num_warnings > 0;
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

}  // namespace

bool DecodeJpeg(const std::vector<uint8_t>& bytes, uint32_t side, DecodedPicture& out) {
  JpegDecode run;
  return Decode(bytes, side, run, out);
}

}  // namespace salvor::web
