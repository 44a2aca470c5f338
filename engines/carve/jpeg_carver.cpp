// JPEG: the marker segments from SOI, each scan's entropy-coded data up to the next
// marker, to EOI. A frame header and a scan must come before the end. The scans of a
// sequential Huffman frame are decoded (jpeg_scan.h), which also finds where a file in
// two pieces goes wrong; other frames' scans are passed over to their next marker.
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "carvers.h"
#include "exif_date.h"
#include "jpeg_scan.h"
#include "two_piece_search.h"

namespace salvor::carve {
namespace {

constexpr uint64_t kMaxJpeg = uint64_t{256} << 20;
// How often a scan's decoding keeps a state to resume from: a split is tried on every
// cluster, from the state before it.
constexpr uint64_t kSnapshotEvery = 2048;

bool IsFrameHeader(uint8_t m) { return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC; }
bool IsRestart(uint8_t m) { return m >= 0xD0 && m <= 0xD7; }

// The offset of the marker that ends the entropy-coded data from `from`, or nothing.
std::optional<uint64_t> EndOfScanData(CarveInput& in, uint64_t from, uint64_t bound) {
  constexpr size_t kChunk = 1 << 16;
  std::vector<uint8_t> chunk(kChunk + 1);
  for (uint64_t at = from; at + 1 < bound;) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(bound - at, chunk.size()));
    if (!in.Read(at, chunk.data(), want)) return std::nullopt;
    size_t i = 0;
    while (i + 1 < want) {
      const void* ff = std::memchr(chunk.data() + i, 0xFF, want - 1 - i);
      if (ff == nullptr) {
        i = want - 1;
        break;
      }
      i = static_cast<size_t>(static_cast<const uint8_t*>(ff) - chunk.data());
      const uint8_t next = chunk[i + 1];
      if (next == 0x00 || IsRestart(next)) {
        i += 2;
      } else if (next == 0xFF) {
        i += 1;  // fill byte
      } else {
        return at + i;
      }
    }
    at += std::max<size_t>(i, 1);
  }
  return std::nullopt;
}

uint64_t CeilDiv(uint64_t a, uint64_t b) { return (a + b - 1) / b; }

class JpegWalk {
 public:
  // The marker segments from `pos` to EOI: the file, or nothing.
  std::optional<CarvedFile> From(CarveInput& in, uint64_t pos);
  // The failed walk resumed over `in`, whose first `split` bytes are its own.
  std::optional<CarvedFile> Resumed(CarveInput& in, uint64_t split) const;

 private:
  struct FrameComponent {
    uint8_t id = 0;
    int h = 1, v = 1;
  };
  struct ScanComponent {
    int blocks = 1, dc = 0, ac = 0;  // tables by class * 4 + number
  };

  bool ReadFrame(CarveInput& in, uint8_t marker, uint64_t pos, uint16_t length);
  // False when the scan header does not hold; `decodable_` says whether its data is decoded.
  bool ReadScan(CarveInput& in, uint64_t pos, uint16_t length);
  std::optional<uint64_t> DecodeScan(CarveInput& in, const ScanState& from, std::vector<ScanState>* keep) const;

  bool resumed_ = false;  // over a file put together from two pieces

  CarvedFile file_{0, "jpg", 0, 0, 0, 0};
  bool frame_ = false, scan_ = false;
  bool sequential_ = false;  // a Huffman sequential frame whose scans are decoded
  int precision_ = 8;
  uint64_t width_ = 0, height_ = 0;
  std::vector<FrameComponent> components_;
  // Shared by the walks a two-piece search resumes (each copies the walk), copied when one
  // reads tables of its own.
  std::shared_ptr<std::array<HuffmanTable, 8>> tables_ = std::make_shared<std::array<HuffmanTable, 8>>();
  uint32_t restartInterval_ = 0;
  bool decodable_ = false;
  std::vector<ScanComponent> scanComponents_;
  uint64_t scanMcus_ = 0, scanStart_ = 0;
  std::vector<ScanState> snapshots_;  // of the last scan decoded
};

bool JpegWalk::ReadFrame(CarveInput& in, uint8_t marker, uint64_t pos, uint16_t length) {
  frame_ = true;
  uint8_t head[6];
  if (length < 8 || !in.Read(pos + 4, head, 6)) return false;
  const int count = head[5];
  precision_ = head[0];
  height_ = uint64_t{head[1]} << 8 | head[2];
  width_ = uint64_t{head[3]} << 8 | head[4];
  if (count < 1 || count > 4 || length != 8 + 3 * count) return false;
  components_.clear();
  for (int i = 0; i < count; ++i) {
    uint8_t c[3];
    if (!in.Read(pos + 10 + 3 * static_cast<uint64_t>(i), c, 3)) return false;
    const int h = c[1] >> 4, v = c[1] & 15;
    if (h < 1 || h > 4 || v < 1 || v > 4) return false;
    components_.push_back({c[0], h, v});
  }
  // A height of 0 comes later (DNL): the count of MCUs is not known before the scan.
  sequential_ = (marker == 0xC0 || marker == 0xC1) && (precision_ == 8 || precision_ == 12) && width_ > 0 && height_ > 0;
  return true;
}

bool JpegWalk::ReadScan(CarveInput& in, uint64_t pos, uint16_t length) {
  const std::optional<uint8_t> count = in.U8(pos + 4);
  if (!count || *count < 1 || *count > 4 || length != 6 + 2 * *count) return false;
  int hMax = 1, vMax = 1;
  for (const FrameComponent& c : components_) {
    hMax = std::max(hMax, c.h);
    vMax = std::max(vMax, c.v);
  }
  decodable_ = sequential_;
  scanComponents_.clear();
  for (int i = 0; i < *count; ++i) {
    uint8_t c[2];
    if (!in.Read(pos + 5 + 2 * static_cast<uint64_t>(i), c, 2)) return false;
    const FrameComponent* fc = nullptr;
    for (const FrameComponent& f : components_) {
      if (f.id == c[0]) fc = &f;
    }
    if (fc == nullptr) {
      if (sequential_) return false;  // a scan of no component of the frame
      decodable_ = false;
      continue;
    }
    const ScanComponent sc{*count == 1 ? 1 : fc->h * fc->v, c[1] >> 4, 4 + (c[1] & 15)};
    if ((c[1] >> 4) > 3 || (c[1] & 15) > 3 || !(*tables_)[static_cast<size_t>(sc.dc)].defined ||
        !(*tables_)[static_cast<size_t>(sc.ac)].defined) {
      decodable_ = false;  // the tables a motion JPEG frame leaves out
    }
    scanComponents_.push_back(sc);
    if (*count == 1) {
      scanMcus_ = CeilDiv(CeilDiv(width_ * static_cast<uint64_t>(fc->h), static_cast<uint64_t>(hMax)), 8) *
                  CeilDiv(CeilDiv(height_ * static_cast<uint64_t>(fc->v), static_cast<uint64_t>(vMax)), 8);
    }
  }
  if (*count > 1) scanMcus_ = CeilDiv(width_, 8 * static_cast<uint64_t>(hMax)) * CeilDiv(height_, 8 * static_cast<uint64_t>(vMax));
  uint8_t selection[3];
  if (!in.Read(pos + 5 + 2 * uint64_t{*count}, selection, 3)) return false;
  if (sequential_ && (selection[0] != 0 || selection[1] != 63 || selection[2] != 0)) return false;
  return true;
}

std::optional<uint64_t> JpegWalk::DecodeScan(CarveInput& in, const ScanState& from, std::vector<ScanState>* keep) const {
  ScanLayout layout;
  for (const ScanComponent& c : scanComponents_) {
    layout.components.push_back({c.blocks, &(*tables_)[static_cast<size_t>(c.dc)], &(*tables_)[static_cast<size_t>(c.ac)]});
  }
  layout.mcus = scanMcus_;
  layout.restartInterval = restartInterval_;
  layout.onesBeforeMarkers = resumed_;
  if (precision_ == 12) {
    layout.maxDcCategory = 15;
    layout.maxAcSize = 14;
  }
  ScanDecoder decoder(in, layout);
  return decoder.Decode(from, keep, kSnapshotEvery);
}

std::optional<CarvedFile> JpegWalk::From(CarveInput& in, uint64_t pos) {
  const uint64_t bound = std::min(in.limit(), kMaxJpeg);
  while (pos < bound) {
    if (in.U8(pos) != 0xFF) return std::nullopt;
    while (pos < bound && in.U8(pos + 1) == 0xFF) ++pos;  // fill bytes
    const std::optional<uint8_t> marker = in.U8(pos + 1);
    if (!marker || *marker == 0x00) return std::nullopt;
    const uint8_t m = *marker;
    if (m == 0xD9) {
      if (!frame_ || !scan_) return std::nullopt;
      file_.length = pos + 2;
      return file_;
    }
    if (IsRestart(m) || m == 0x01) {
      pos += 2;
      continue;
    }
    // A second image's start inside this one: the bytes are another file's.
    if (m == 0xD8) return std::nullopt;
    const std::optional<uint16_t> length = in.U16BE(pos + 2);
    if (!length || *length < 2) return std::nullopt;
    const uint64_t end = pos + 2 + *length;
    if (IsFrameHeader(m) && !frame_ && !ReadFrame(in, m, pos, *length)) return std::nullopt;
    if (IsFrameHeader(m)) frame_ = true;
    if (m == 0xC4) {
      if (tables_.use_count() > 1) tables_ = std::make_shared<std::array<HuffmanTable, 8>>(*tables_);
      if (!ReadHuffmanTables(in, pos + 4, end, *tables_)) return std::nullopt;
    }
    if (m == 0xDD) {
      const std::optional<uint16_t> interval = in.U16BE(pos + 4);
      if (*length != 4 || !interval) return std::nullopt;
      restartInterval_ = *interval;
    }
    if (m == 0xE1 && file_.created == 0) {
      const ExifDates dates = ReadExifDates(in, pos + 4, end);
      file_.created = dates.original;
      file_.modified = dates.changed;
    }
    if (m == 0xDA) {
      if (!frame_ || !ReadScan(in, pos, *length)) return std::nullopt;
      scan_ = true;
      std::optional<uint64_t> next;
      if (decodable_) {
        in.Validated(end);
        scanStart_ = end;
        snapshots_.clear();
        ScanState start;
        start.pos = end;
        next = DecodeScan(in, start, &snapshots_);
      } else {
        next = EndOfScanData(in, end, bound);
      }
      if (!next) return std::nullopt;
      pos = *next;
    } else {
      pos = end;
    }
  }
  (void)in.Within(pos + 2);
  return std::nullopt;
}

std::optional<CarvedFile> JpegWalk::Resumed(CarveInput& in, uint64_t split) const {
  JpegWalk walk = *this;
  walk.resumed_ = true;
  ScanState from;
  from.pos = scanStart_;
  for (const ScanState& s : snapshots_) {
    if (s.pos > split) break;
    from = s;
  }
  const std::optional<uint64_t> next = walk.DecodeScan(in, from, nullptr);
  if (!next) return std::nullopt;
  return walk.From(in, *next);
}

}  // namespace

std::optional<CarvedFile> CarveJpeg(CarveInput& in) {
  JpegWalk walk;
  if (std::optional<CarvedFile> file = walk.From(in, 2)) return file;
  return SearchSecondPiece(in, [&](CarveInput& two, uint64_t split) { return walk.Resumed(two, split); });
}

}  // namespace salvor::carve
