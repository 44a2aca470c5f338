// FLAC: the metadata blocks from STREAMINFO to the last, then the audio frames one by one.
// A frame holds no length: its subframes are read as the decoder reads them (warm-up
// samples, coefficients, Rice-coded residuals) to learn where it ends, and its header's
// CRC-8 and whole CRC-16 must hold; each frame must be the next by number, with the
// stream's channels. The file ends with the frame that brings the sample count to
// STREAMINFO's total (or, when that is unknown, with the last frame that holds).
#include <array>
#include <vector>

#include "carvers.h"

namespace salvor::carve {
namespace {

constexpr uint64_t kMaxFlac = uint64_t{4} << 30;
constexpr size_t kFirstWindow = size_t{64} << 10;
constexpr size_t kMaxFrame = size_t{4} << 20;  // 65535 samples of 8 channels of 32 bits fit

constexpr std::array<uint8_t, 256> kCrc8 = [] {
  std::array<uint8_t, 256> t{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned r = i;
    for (int b = 0; b < 8; ++b) r = (r & 0x80) ? (r << 1) ^ 0x07 : r << 1;
    t[i] = static_cast<uint8_t>(r);
  }
  return t;
}();

constexpr std::array<uint16_t, 256> kCrc16 = [] {
  std::array<uint16_t, 256> t{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned r = i << 8;
    for (int b = 0; b < 8; ++b) r = (r & 0x8000) ? (r << 1) ^ 0x8005 : r << 1;
    t[i] = static_cast<uint16_t>(r);
  }
  return t;
}();

class Bits {
 public:
  Bits(const std::vector<uint8_t>& data, size_t byte) : data_(data), bit_(uint64_t{byte} * 8) {}
  bool short_ = false;  // ran past the window

  uint64_t Read(unsigned n) {
    uint64_t v = 0;
    for (unsigned i = 0; i < n; ++i) v = v << 1 | Bit();
    return v;
  }
  // Zeros before the next one.
  uint64_t Unary() {
    uint64_t zeros = 0;
    while (!short_ && Bit() == 0) ++zeros;
    return zeros;
  }
  void Skip(uint64_t n) {
    bit_ += n;
    if (bit_ > uint64_t{data_.size()} * 8) short_ = true;
  }
  size_t ByteAfter() const { return static_cast<size_t>((bit_ + 7) / 8); }

 private:
  unsigned Bit() {
    if (bit_ >= uint64_t{data_.size()} * 8) {
      short_ = true;
      return 1;
    }
    const unsigned b = data_[bit_ / 8] >> (7 - bit_ % 8) & 1;
    ++bit_;
    return b;
  }
  const std::vector<uint8_t>& data_;
  uint64_t bit_;
};

struct StreamInfo {
  unsigned channels = 0, bitsPerSample = 0;
  size_t maxFrame = 0;  // 0 when the encoder did not say
  uint64_t totalSamples = 0;
};

struct FrameHeader {
  uint32_t blockSize = 0;
  unsigned channels = 0, assignment = 0, bitsPerSample = 0;
  uint64_t number = 0;
  bool variable = false;
  size_t length = 0;  // bytes up to and with the CRC-8
};

std::optional<FrameHeader> ParseFrameHeader(const std::vector<uint8_t>& d, const StreamInfo& info) {
  if (d.size() < 16 || d[0] != 0xFF || (d[1] & 0xFE) != 0xF8) return std::nullopt;
  FrameHeader h;
  h.variable = d[1] & 1;
  const unsigned sizeCode = d[2] >> 4, rateCode = d[2] & 15;
  h.assignment = d[3] >> 4;
  const unsigned depthCode = d[3] >> 1 & 7;
  if (sizeCode == 0 || rateCode == 15 || h.assignment > 10 || depthCode == 3 || (d[3] & 1)) return std::nullopt;
  static constexpr unsigned kDepths[] = {0, 8, 12, 0, 16, 20, 24, 32};
  h.bitsPerSample = depthCode == 0 ? info.bitsPerSample : kDepths[depthCode];
  h.channels = h.assignment <= 7 ? h.assignment + 1 : 2;
  size_t at = 4;
  // The frame or sample number, UTF-8 style.
  unsigned extra = 0;
  uint64_t number = d[at];
  if (d[at] >= 0x80) {
    if (d[at] < 0xC0 || d[at] == 0xFF) return std::nullopt;
    while (d[at] & (0x40 >> extra)) ++extra;
    number = d[at] & (0x3F >> extra);
  }
  for (unsigned i = 1; i <= extra; ++i) {
    if ((d[at + i] & 0xC0) != 0x80) return std::nullopt;
    number = number << 6 | (d[at + i] & 0x3F);
  }
  at += 1 + extra;
  h.number = number;
  if (sizeCode == 1) {
    h.blockSize = 192;
  } else if (sizeCode <= 5) {
    h.blockSize = 576u << (sizeCode - 2);
  } else if (sizeCode == 6) {
    h.blockSize = d[at++] + 1u;
  } else if (sizeCode == 7) {
    h.blockSize = (d[at] << 8 | d[at + 1]) + 1u;
    at += 2;
  } else {
    h.blockSize = 256u << (sizeCode - 8);
  }
  if (rateCode == 12) at += 1;
  if (rateCode == 13 || rateCode == 14) at += 2;
  uint8_t crc = 0;
  for (size_t i = 0; i < at; ++i) crc = kCrc8[crc ^ d[i]];
  if (crc != d[at]) return std::nullopt;
  h.length = at + 1;
  return h;
}

bool SkipResidual(Bits& b, uint32_t blockSize, unsigned order) {
  const uint64_t method = b.Read(2);
  if (method > 1) return false;
  const unsigned paramBits = method == 0 ? 4 : 5, escape = (1u << paramBits) - 1;
  const unsigned partitionOrder = static_cast<unsigned>(b.Read(4));
  const uint32_t perPartition = blockSize >> partitionOrder;
  if ((perPartition << partitionOrder) != blockSize || perPartition < order) return false;
  for (uint32_t p = 0; p < (1u << partitionOrder) && !b.short_; ++p) {
    const uint32_t samples = p == 0 ? perPartition - order : perPartition;
    const unsigned param = static_cast<unsigned>(b.Read(paramBits));
    if (param == escape) {
      b.Skip(uint64_t{samples} * b.Read(5));
      continue;
    }
    for (uint32_t s = 0; s < samples && !b.short_; ++s) {
      b.Unary();
      b.Skip(param);
    }
  }
  return true;
}

bool SkipSubframe(Bits& b, uint32_t blockSize, unsigned bits) {
  if (b.Read(1) != 0) return false;
  const unsigned type = static_cast<unsigned>(b.Read(6));
  if (b.Read(1)) {
    const uint64_t wasted = b.Unary() + 1;
    if (wasted >= bits) return false;
    bits -= static_cast<unsigned>(wasted);
  }
  if (type == 0) {
    b.Skip(bits);
  } else if (type == 1) {
    b.Skip(uint64_t{blockSize} * bits);
  } else if (type >= 8 && type <= 12) {
    const unsigned order = type - 8;
    b.Skip(uint64_t{order} * bits);
    return SkipResidual(b, blockSize, order);
  } else if (type >= 32) {
    const unsigned order = type - 31;
    b.Skip(uint64_t{order} * bits);
    const unsigned precision = static_cast<unsigned>(b.Read(4));
    if (precision == 15) return false;
    b.Skip(5 + uint64_t{order} * (precision + 1));
    return SkipResidual(b, blockSize, order);
  } else {
    return false;
  }
  return true;
}

// The frame's length in bytes when `window` holds all of it; 0 when it does not hold
// (a bad frame), nothing when the window is too short to tell.
std::optional<size_t> FrameLength(const std::vector<uint8_t>& window, const FrameHeader& h) {
  Bits b(window, h.length);
  for (unsigned c = 0; c < h.channels; ++c) {
    // The side channel of a stereo pair carries one bit more.
    const bool side = (h.assignment == 8 && c == 1) || (h.assignment == 9 && c == 0) || (h.assignment == 10 && c == 1);
    if (!SkipSubframe(b, h.blockSize, h.bitsPerSample + side)) return b.short_ ? std::nullopt : std::optional<size_t>(0);
    if (b.short_) return std::nullopt;
  }
  const size_t end = b.ByteAfter() + 2;
  if (end > window.size()) return std::nullopt;
  uint16_t crc = 0;
  for (size_t i = 0; i < end - 2; ++i) crc = static_cast<uint16_t>(crc << 8) ^ kCrc16[(crc >> 8) ^ window[i]];
  if (crc != (window[end - 2] << 8 | window[end - 1])) return 0;
  return end;
}

std::optional<StreamInfo> ReadMetadata(CarveInput& in, uint64_t& pos, uint64_t bound) {
  StreamInfo info;
  pos = 4;
  for (bool first = true;; first = false) {
    const std::optional<uint32_t> head = in.U32BE(pos);
    if (!head) return std::nullopt;
    const unsigned type = *head >> 24 & 0x7F;
    const uint32_t length = *head & 0xFFFFFF;
    if (first != (type == 0) || type == 127 || (type == 0 && length != 34)) return std::nullopt;
    if (type == 0) {
      const std::optional<uint64_t> packed = in.U64BE(pos + 4 + 10);
      const std::optional<uint32_t> maxFrame = in.U32BE(pos + 4 + 6);
      if (!packed || !maxFrame) return std::nullopt;
      info.maxFrame = *maxFrame & 0xFFFFFF;
      if ((*packed >> 44) == 0) return std::nullopt;  // a sample rate of 0
      info.channels = static_cast<unsigned>(*packed >> 41 & 7) + 1;
      info.bitsPerSample = static_cast<unsigned>(*packed >> 36 & 31) + 1;
      info.totalSamples = *packed & 0xFFFFFFFFFull;
    }
    pos += 4 + uint64_t{length};
    if (pos > bound) return std::nullopt;
    if (*head & 0x80000000u) return info;
  }
}

}  // namespace

std::optional<CarvedFile> CarveFlac(CarveInput& in) {
  const uint64_t bound = std::min(in.limit(), kMaxFlac);
  uint64_t pos = 0;
  const std::optional<StreamInfo> info = ReadMetadata(in, pos, bound);
  if (!info || info->bitsPerSample < 4) return std::nullopt;
  uint64_t samples = 0, frames = 0;
  std::vector<uint8_t> window;
  while (info->totalSamples == 0 || samples < info->totalSamples) {
    std::optional<size_t> length;
    std::optional<FrameHeader> header;
    // The frame's own bound when the encoder gave it (and the next header's bytes).
    for (size_t want = info->maxFrame != 0 ? info->maxFrame + 16 : kFirstWindow;; want *= 2) {
      window.resize(static_cast<size_t>(std::min<uint64_t>(std::min(want, kMaxFrame), bound - pos)));
      if (!in.Read(pos, window.data(), window.size())) return std::nullopt;
      header = ParseFrameHeader(window, *info);
      if (!header) break;
      length = FrameLength(window, *header);
      if (length || window.size() < want || want >= kMaxFrame) break;
    }
    const bool good = header && length && *length > 0 && header->channels == info->channels &&
                      header->number == (header->variable ? samples : frames);
    if (!good) {
      // Without a total, the stream ends with the last frame that held.
      if (info->totalSamples == 0 && frames > 0) break;
      return std::nullopt;
    }
    samples += header->blockSize;
    ++frames;
    pos += *length;
  }
  if (info->totalSamples != 0 && samples != info->totalSamples) return std::nullopt;
  CarvedFile file;
  file.length = pos;
  file.extension = "flac";
  return file;
}

}  // namespace salvor::carve
