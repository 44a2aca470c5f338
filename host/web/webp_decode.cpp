// WebP through libwebp: the container read by its demuxer (an animation gives its first
// frame only), the frame decoded incrementally and scaled by the library to the size
// asked for, so its output never exceeds that; a cut file gives the rows decoded so far.
// The orientation comes from its EXIF chunk.
#include <webp/decode.h>
#include <webp/demux.h>

#include "carve/carve_input.h"
#include "carve/exif_date.h"
#include "picture_decode.h"

namespace salvor::web {
namespace {

// Owns the demuxer and its iterator across the early returns of DecodeWebp. The iterator goes
// first, as it belongs to the demuxer, and only if a frame was got.
struct Demuxed {
  WebPDemuxer* demux = nullptr;
  WebPIterator frame{};
  bool found = false;
  ~Demuxed() {
    if (found) WebPDemuxReleaseIterator(&frame);
    WebPDemuxDelete(demux);
  }
};

// The chunk holds a TIFF structure, some writers putting EXIF's own header before it.
int OrientationOf(const WebPDemuxer* demux) {
  WebPChunkIterator chunk{};
  if (!WebPDemuxGetChunk(demux, "EXIF", 1, &chunk)) return 1;
  carve::MemoryCarveInput in(chunk.chunk.bytes, chunk.chunk.size);
  int orientation = carve::ReadExifOrientation(in, 0, chunk.chunk.size);
  // A 1 may mean an upright picture or no EXIF header found, so the chunk is then read again as
  // bare TIFF.
  if (orientation == 1) orientation = carve::ReadTiffOrientation(in, 0, chunk.chunk.size);
  WebPDemuxReleaseChunkIterator(&chunk);
  return orientation;
}

struct Incremental {
  WebPIDecoder* decoder = nullptr;
  ~Incremental() { WebPIDelete(decoder); }
};

}  // namespace

bool DecodeWebp(const std::vector<uint8_t>& bytes, uint32_t side, DecodedPicture& out) {
  const WebPData data{bytes.data(), bytes.size()};
  WebPDemuxState state = WEBP_DEMUX_PARSE_ERROR;
  Demuxed demuxed;
  // The partial form accepts a cut file. The demuxer points into `bytes` without copying, so they
  // must outlive it.
  demuxed.demux = WebPDemuxPartial(&data, &state);
  if (demuxed.demux == nullptr || state < WEBP_DEMUX_PARSED_HEADER)
    return out.why = "the picture cannot be read: not a WebP container", false;
  // Frames count from 1; 0 would ask for the last one.
  demuxed.found = WebPDemuxGetFrame(demuxed.demux, 1, &demuxed.frame) != 0;
  if (!demuxed.found) return out.why = "the picture cannot be read: the WebP holds no frame", false;
  const WebPIterator& frame = demuxed.frame;
  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config)) return out.why = "the WebP library could not start", false;
  // The size comes from the frame itself, which in an animation may be smaller than the canvas.
  if (WebPGetFeatures(frame.fragment.bytes, frame.fragment.size, &config.input) != VP8_STATUS_OK)
    return out.why = "the picture cannot be read: the WebP frame's header is damaged", false;
  const auto width = static_cast<uint32_t>(config.input.width), height = static_cast<uint32_t>(config.input.height);
  // Refused before any pixel buffer is allocated.
  if (std::string refusal = PixelRefusal(width, height); !refusal.empty()) return out.why = refusal, false;
  uint32_t fitWidth = 0, fitHeight = 0;
  FitInto(width, height, side, &fitWidth, &fitHeight);
  config.options.use_scaling = 1;
  config.options.scaled_width = static_cast<int>(fitWidth);
  config.options.scaled_height = static_cast<int>(fitHeight);
  // Four bytes a pixel: a fit of 200 x 100 takes 80000 bytes with a stride of 800.
  std::vector<uint8_t> rgba(size_t{fitWidth} * fitHeight * 4);
  config.output.colorspace = MODE_RGBA;
  // The library writes straight into `rgba` and never frees it; `rgba` and `config` are declared
  // before `run`, so they outlive the decoder.
  config.output.is_external_memory = 1;
  config.output.u.RGBA.rgba = rgba.data();
  config.output.u.RGBA.stride = static_cast<int>(fitWidth * 4);
  config.output.u.RGBA.size = rgba.size();
  Incremental run;
  run.decoder = WebPIDecode(nullptr, 0, &config);
  if (run.decoder == nullptr) return out.why = "the WebP library could not start", false;
  const VP8StatusCode status = WebPIUpdate(run.decoder, frame.fragment.bytes, frame.fragment.size);
  int rows = 0, ignored = 0;
  if (status == VP8_STATUS_OK) {
    rows = static_cast<int>(fitHeight);
  } else if (WebPIDecGetRGB(run.decoder, &rows, &ignored, &ignored, &ignored) == nullptr) {
    rows = 0;
  }
  if (rows <= 0) return out.why = "the picture cannot be read: the WebP data is damaged or cut short", false;
  out.orientation = OrientationOf(demuxed.demux);
  out.Start(fitWidth, fitHeight, side);
  // With 40 of 100 rows decoded, only those 40 reach the scaler.
  for (uint32_t y = 0; y < static_cast<uint32_t>(rows) && y < fitHeight; ++y) {
    FlattenRgba(rgba.data() + size_t{y} * fitWidth * 4, out.rgb.data(), fitWidth);
    out.scaler->AddRow(out.rgb.data());
  }
  // A whole first frame still counts as partial when the container is cut after it, as in a
  // truncated animation.
  out.partial = status != VP8_STATUS_OK || state != WEBP_DEMUX_DONE;
  return true;
}

}  // namespace salvor::web
