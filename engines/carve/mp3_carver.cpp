// MP3 with an ID3v2 tag: the tag's size, then MPEG audio frames one after another, each
// header checked and its length computed, to the last frame (and an ID3v1 tag right
// after it). At least kMinFrames frames of one stream must follow the tag.
#include "carvers.h"

namespace salvor::carve {
namespace {

constexpr uint64_t kMaxMp3 = uint64_t{512} << 20;
constexpr int kMinFrames = 4;

struct Frame {
  uint32_t length = 0;
  uint32_t stream = 0;  // version, layer and sample rate: equal within one stream
};

// kbit/s by [table][index]: MPEG-1 layers I, II, III; MPEG-2/2.5 layer I; layers II and III.
constexpr uint16_t kBitrates[5][15] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
};
constexpr uint32_t kSampleRates[3] = {44100, 48000, 32000};

std::optional<Frame> FrameAt(CarveInput& in, uint64_t at) {
  uint8_t h[4];
  if (!in.Read(at, h, 4) || h[0] != 0xFF || (h[1] & 0xE0) != 0xE0) return std::nullopt;
  const int version = h[1] >> 3 & 3;  // 0: 2.5, 2: 2, 3: 1
  const int layer = h[1] >> 1 & 3;     // 1: III, 2: II, 3: I
  const int bitrateIndex = h[2] >> 4, rateIndex = h[2] >> 2 & 3, padding = h[2] >> 1 & 1;
  if (version == 1 || layer == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3) return std::nullopt;
  const bool mpeg1 = version == 3;
  const int table = mpeg1 ? 3 - layer : (layer == 3 ? 3 : 4);
  const uint32_t bitrate = kBitrates[table][bitrateIndex] * 1000u;
  const uint32_t rate = kSampleRates[rateIndex] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
  Frame f;
  if (layer == 3) {
    f.length = (12 * bitrate / rate + padding) * 4;
  } else {
    f.length = (layer == 1 && !mpeg1 ? 72 : 144) * bitrate / rate + padding;
  }
  f.stream = static_cast<uint32_t>(version << 4 | layer << 2 | rateIndex);
  return f;
}

}  // namespace

std::optional<CarvedFile> CarveMp3(CarveInput& in) {
  uint8_t h[10];
  if (!in.Read(0, h, sizeof h) || h[3] < 2 || h[3] > 4 || h[4] == 0xFF) return std::nullopt;
  uint64_t tag = 0;
  for (int i = 6; i < 10; ++i) {
    if (h[i] & 0x80) return std::nullopt;  // sizes are "syncsafe": seven bits a byte
    tag = tag << 7 | h[i];
  }
  const uint64_t bound = std::min(in.limit(), kMaxMp3);
  uint64_t pos = 10 + tag + ((h[3] == 4 && (h[5] & 0x10)) ? 10 : 0);
  // Some writers pad after the tag's declared size.
  for (int i = 0; i < 4096 && pos < bound && in.U8(pos) == 0; ++i) ++pos;
  int frames = 0;
  uint32_t stream = 0;
  while (pos < bound) {
    const std::optional<Frame> f = FrameAt(in, pos);
    if (!f || f->length < 4 || (frames > 0 && f->stream != stream) || f->length > bound - pos) break;
    stream = f->stream;
    ++frames;
    pos += f->length;
  }
  if (frames < kMinFrames) return std::nullopt;
  if (pos + 128 <= in.limit() && in.Matches(pos, "TAG")) pos += 128;
  CarvedFile file;
  file.length = pos;
  file.extension = "mp3";
  return file;
}

}  // namespace salvor::carve
