// Matroska and WebM: the EBML header with its DocType, then the Segment, whose top-level
// elements (Info, Tracks, Clusters …) are walked by their sizes to exactly the Segment's
// end. A Segment of unknown size (a live recording) ends at the first element that is not
// one of them. Info and Tracks must be there; Info's DateUTC is the file's date.
#include <array>
#include <string>

#include "carvers.h"

namespace salvor::carve {
namespace {

constexpr uint64_t kMaxMatroska = uint64_t{16} << 30;
constexpr uint32_t kEbml = 0x1A45DFA3, kDocType = 0x4282, kSegment = 0x18538067;
constexpr uint32_t kInfo = 0x1549A966, kTracks = 0x1654AE6B, kCluster = 0x1F43B675, kDateUtc = 0x4461;
constexpr uint64_t kUnknownSize = ~uint64_t{0};

struct Element {
  uint32_t id = 0;
  uint64_t size = 0;  // kUnknownSize when the writer left it open
  uint64_t data = 0;  // where its content starts
};

// A variable-length number at `at`: its length (1–8 bytes) from the first byte's leading
// zeros, with the length mark kept (an ID) or dropped (a size).
std::optional<uint64_t> VarInt(CarveInput& in, uint64_t at, bool keepMark, int maxBytes, int& bytes) {
  const std::optional<uint8_t> first = in.U8(at);
  if (!first || *first == 0) return std::nullopt;
  bytes = 1;
  while (!(*first & (0x80 >> (bytes - 1)))) ++bytes;
  if (bytes > maxBytes) return std::nullopt;
  uint64_t v = keepMark ? *first : *first & (0xFFu >> bytes);
  bool allOnes = v == (0xFFu >> bytes);
  for (int i = 1; i < bytes; ++i) {
    const std::optional<uint8_t> b = in.U8(at + i);
    if (!b) return std::nullopt;
    v = v << 8 | *b;
    allOnes &= *b == 0xFF;
  }
  if (!keepMark && allOnes) return kUnknownSize;
  return v;
}

std::optional<Element> ReadElement(CarveInput& in, uint64_t at) {
  int idBytes = 0, sizeBytes = 0;
  const std::optional<uint64_t> id = VarInt(in, at, true, 4, idBytes);
  if (!id) return std::nullopt;
  const std::optional<uint64_t> size = VarInt(in, at + idBytes, false, 8, sizeBytes);
  if (!size) return std::nullopt;
  return Element{static_cast<uint32_t>(*id), *size, at + idBytes + sizeBytes};
}

bool IsTopLevel(uint32_t id) {
  static constexpr std::array<uint32_t, 10> kinds = {0x114D9B74, kInfo,      kTracks,    kCluster, 0x1C53BB6B,
                                                     0x1043A770, 0x1254C367, 0x1941A469, 0xEC,     0xBF};
  for (uint32_t k : kinds) {
    if (k == id) return true;
  }
  return false;
}

// The DocType the EBML header [from, end) names.
std::string DocType(CarveInput& in, uint64_t from, uint64_t end) {
  for (uint64_t pos = from; pos < end;) {
    const std::optional<Element> e = ReadElement(in, pos);
    if (!e || e->size == kUnknownSize || e->size > end - e->data) return {};
    if (e->id == kDocType && e->size <= 32) {
      std::string type(static_cast<size_t>(e->size), '\0');
      if (!in.Read(e->data, type.data(), type.size())) return {};
      return type.substr(0, type.find('\0'));
    }
    pos = e->data + e->size;
  }
  return {};
}

// Info's DateUTC: nanoseconds from 2001-01-01 UTC.
int64_t InfoDate(CarveInput& in, uint64_t from, uint64_t end) {
  constexpr int64_t k2001 = 978307200;
  for (uint64_t pos = from; pos < end;) {
    const std::optional<Element> e = ReadElement(in, pos);
    if (!e || e->size == kUnknownSize || e->size > end - e->data) return 0;
    if (e->id == kDateUtc && e->size == 8) {
      const std::optional<uint64_t> ns = in.U64BE(e->data);
      return ns ? k2001 + static_cast<int64_t>(*ns) / 1000000000 : 0;
    }
    pos = e->data + e->size;
  }
  return 0;
}

}  // namespace

std::optional<CarvedFile> CarveMatroska(CarveInput& in) {
  const uint64_t bound = std::min(in.limit(), kMaxMatroska);
  const std::optional<Element> header = ReadElement(in, 0);
  if (!header || header->id != kEbml || header->size > 4096) return std::nullopt;
  const uint64_t headerEnd = header->data + header->size;
  const std::string type = DocType(in, header->data, headerEnd);
  if (type != "matroska" && type != "webm") return std::nullopt;
  const std::optional<Element> segment = ReadElement(in, headerEnd);
  if (!segment || segment->id != kSegment) return std::nullopt;
  const bool open = segment->size == kUnknownSize;
  if (!open && segment->size > bound - std::min(bound, segment->data)) return std::nullopt;
  const uint64_t end = open ? bound : segment->data + segment->size;

  CarvedFile file;
  bool info = false, tracks = false;
  uint64_t pos = segment->data;
  while (pos < end) {
    const std::optional<Element> e = ReadElement(in, pos);
    if (!e || !IsTopLevel(e->id)) {
      if (open) break;
      return std::nullopt;
    }
    if (e->size == kUnknownSize || e->data > end || e->size > end - e->data) return std::nullopt;
    if (e->id == kInfo && !info) file.created = InfoDate(in, e->data, e->data + e->size);
    info |= e->id == kInfo;
    tracks |= e->id == kTracks;
    pos = e->data + e->size;
  }
  if (!info || !tracks || (!open && pos != end)) return std::nullopt;
  file.length = pos;
  file.extension = type == "webm" ? "webm" : "mkv";
  return file;
}

}  // namespace salvor::carve
