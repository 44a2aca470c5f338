#include "thumbnail.h"

#include <jpeglib.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "box_scaler.h"
#include "image_kind.h"

namespace salvor::web {
namespace {

// What one decode may allocate inside libjpeg (a progressive picture keeps all its
// coefficients), and how many scans it may take (each is a pass over the whole picture).
constexpr long kJpegMemory = 128L << 20;
constexpr int kMostJpegScans = 100;
// An interlaced PNG is read whole before it is scaled.
constexpr uint64_t kMostInterlacedBytes = 64ULL << 20;
constexpr int kThumbnailQuality = 82;

// The library's state and ours, owned by the caller of the function that calls setjmp:
// after a longjmp nothing it holds is read from a register of that function.
struct JpegGuard {
  jpeg_error_mgr errors;  // first: the library hands back a pointer to it
  jpeg_progress_mgr progress;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  j_decompress_ptr decompressing;
};

[[noreturn]] void JpegFailed(j_common_ptr info) {
  auto* guard = reinterpret_cast<JpegGuard*>(info->err);
  (*info->err->format_message)(info, guard->message);
  std::longjmp(guard->jump, 1);
}

// Warnings (a picture cut short, damaged data) are counted, not printed.
void JpegMessage(j_common_ptr info, int level) {
  if (level < 0) ++info->err->num_warnings;
}

void JpegProgressed(j_common_ptr info) {
  auto* guard = reinterpret_cast<JpegGuard*>(info->err);
  if (guard->decompressing != nullptr && guard->decompressing->input_scan_number > kMostJpegScans) {
    std::snprintf(guard->message, sizeof guard->message, "the picture has more than %d scans", kMostJpegScans);
    std::longjmp(guard->jump, 1);
  }
}

void InstallGuard(JpegGuard& guard, jpeg_common_struct& info) {
  info.err = jpeg_std_error(&guard.errors);
  guard.errors.error_exit = JpegFailed;
  guard.errors.emit_message = JpegMessage;
  guard.progress.progress_monitor = JpegProgressed;
}

struct Decoded {
  std::optional<BoxScaler> scaler;
  uint32_t width = 0, height = 0;  // the thumbnail's
  std::vector<uint8_t> row, rgb;
  bool partial = false;
  std::string why;
};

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

bool DecodeJpeg(const std::vector<uint8_t>& bytes, uint32_t side, JpegDecode& run, Decoded& out) {
  jpeg_decompress_struct& info = run.info;
  InstallGuard(run.guard, *reinterpret_cast<jpeg_common_struct*>(&info));
  if (setjmp(run.guard.jump) != 0) {
    // Rows read before the damage make a thumbnail of their own.
    const bool some = out.scaler && out.scaler->rowsAdded() > 0;
    if (!some) out.why = std::string("the picture cannot be read: ") + run.guard.message;
    out.partial = some;
    jpeg_destroy_decompress(&info);
    return some;
  }
  jpeg_create_decompress(&info);
  run.guard.decompressing = &info;
  info.progress = &run.guard.progress;
  info.mem->max_memory_to_use = kJpegMemory;
  jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&info, TRUE);
  if (uint64_t{info.image_width} * info.image_height > kMostPicturePixels) {
    std::snprintf(run.guard.message, sizeof run.guard.message, "it says it has %ux%u pixels, more than salvor decodes",
                  info.image_width, info.image_height);
    std::longjmp(run.guard.jump, 1);
  }
  FitInto(info.image_width, info.image_height, side, &out.width, &out.height);
  // The library scales by 1/2, 1/4 or 1/8 as it decodes: the largest step that keeps
  // at least the thumbnail's pixels.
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

struct PngDecode {
  const std::vector<uint8_t>* bytes = nullptr;
  size_t at = 0;
  png_structp png = nullptr;
  png_infop info = nullptr;
  bool interlaced = false;
  std::vector<uint8_t> whole;
  char said[128] = {};
  std::string message;
};

void PngFailed(png_structp png, png_const_charp message) {
  auto* run = static_cast<PngDecode*>(png_get_error_ptr(png));
  run->message = message;
  png_longjmp(png, 1);
}

void PngWarned(png_structp, png_const_charp) {}

void PngRead(png_structp png, png_bytep data, size_t length) {
  auto* run = static_cast<PngDecode*>(png_get_io_ptr(png));
  if (run->bytes->size() - run->at < length) png_error(png, "the picture is cut short");
  std::memcpy(data, run->bytes->data() + run->at, length);
  run->at += length;
}

// RGBA over white.
void FlattenRgba(const uint8_t* rgba, uint8_t* rgb, uint32_t width) {
  for (uint32_t x = 0; x < width; ++x) {
    const unsigned alpha = rgba[x * 4 + 3];
    for (int c = 0; c < 3; ++c) rgb[x * 3 + c] = static_cast<uint8_t>((rgba[x * 4 + c] * alpha + 255 * (255 - alpha)) / 255);
  }
}

bool DecodePng(const std::vector<uint8_t>& bytes, uint32_t side, PngDecode& run, Decoded& out) {
  run.bytes = &bytes;
  run.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &run, PngFailed, PngWarned);
  if (run.png == nullptr) {
    out.why = "the PNG library could not start";
    return false;
  }
  run.info = png_create_info_struct(run.png);
  if (run.info == nullptr || setjmp(png_jmpbuf(run.png)) != 0) {
    // Rows read before the damage make a thumbnail of their own.
    const bool some = out.scaler && out.scaler->rowsAdded() > 0 && !run.interlaced;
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
  if (uint64_t{width} * height > kMostPicturePixels) {
    std::snprintf(run.said, sizeof run.said, "it says it has %ux%u pixels, more than salvor decodes", width, height);
    png_error(run.png, run.said);
  }
  png_set_expand(run.png);
  png_set_scale_16(run.png);
  png_set_gray_to_rgb(run.png);
  png_set_add_alpha(run.png, 0xff, PNG_FILLER_AFTER);
  const int passes = png_set_interlace_handling(run.png);
  png_read_update_info(run.png, run.info);
  const size_t rowBytes = png_get_rowbytes(run.png, run.info);
  if (rowBytes != size_t{width} * 4) png_error(run.png, "an unexpected pixel layout");
  FitInto(width, height, side, &out.width, &out.height);
  out.scaler.emplace(width, height, out.width, out.height);
  out.rgb.resize(size_t{width} * 3);
  if (passes > 1) {
    run.interlaced = true;
    if (uint64_t{rowBytes} * height > kMostInterlacedBytes) png_error(run.png, "an interlaced picture too large to decode");
    run.whole.resize(rowBytes * height);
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
  png_destroy_read_struct(&run.png, &run.info, nullptr);
  return true;
}

struct JpegEncode {
  JpegGuard guard{};
  jpeg_compress_struct info{};
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
};

bool EncodeJpeg(const std::vector<uint8_t>& rgb, uint32_t width, uint32_t height, JpegEncode& run, std::vector<uint8_t>* out) {
  jpeg_compress_struct& info = run.info;
  InstallGuard(run.guard, *reinterpret_cast<jpeg_common_struct*>(&info));
  if (setjmp(run.guard.jump) != 0) {
    jpeg_destroy_compress(&info);
    std::free(run.buffer);
    return false;
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, &run.buffer, &run.size);
  info.image_width = width;
  info.image_height = height;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, kThumbnailQuality, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    auto* row = const_cast<JSAMPROW>(rgb.data() + size_t{info.next_scanline} * width * 3);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  out->assign(run.buffer, run.buffer + run.size);
  jpeg_destroy_compress(&info);
  std::free(run.buffer);
  return true;
}

}  // namespace

Thumbnail MakeThumbnail(const std::vector<uint8_t>& bytes, uint32_t side) {
  Thumbnail thumbnail;
  const std::optional<std::string> type = ImageMediaType(bytes);
  Decoded decoded;
  bool read = false;
  if (type == "image/jpeg") {
    JpegDecode run;
    read = DecodeJpeg(bytes, side, run, decoded);
  } else if (type == "image/png") {
    PngDecode run;
    read = DecodePng(bytes, side, run, decoded);
  } else {
    thumbnail.why = type ? "salvor makes thumbnails of JPEG and PNG pictures, not of " + type->substr(6) + " ones"
                         : "not a JPEG or PNG picture";
    return thumbnail;
  }
  if (!read) {
    thumbnail.why = decoded.why;
    return thumbnail;
  }
  const std::vector<uint8_t> pixels = decoded.scaler->Finish();
  JpegEncode run;
  if (!EncodeJpeg(pixels, decoded.width, decoded.height, run, &thumbnail.jpeg)) {
    thumbnail.why = "the thumbnail could not be written";
    return thumbnail;
  }
  thumbnail.width = decoded.width;
  thumbnail.height = decoded.height;
  thumbnail.partial = decoded.partial;
  return thumbnail;
}

}  // namespace salvor::web
