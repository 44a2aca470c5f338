// Ogg (Vorbis, Opus, Theora): pages from the first stream's beginning, each under its
// CRC, every page of a stream that began here, until every stream that began has ended.
// The first page's packet tells the codec.
#include <array>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "carvers.h"

namespace salvor::carve {
namespace {

constexpr uint64_t kMaxOgg = uint64_t{4} << 30;
constexpr uint8_t kBegins = 0x02, kEnds = 0x04;
constexpr size_t kMaxStreams = 64;

// Ogg's CRC-32: polynomial 0x04C11DB7, unreflected, starting at 0.
constexpr std::array<uint32_t, 256> kCrcTable = [] {
  std::array<uint32_t, 256> t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t r = i << 24;
    for (int b = 0; b < 8; ++b) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
    t[i] = r;
  }
  return t;
}();

uint32_t OggCrc(const std::vector<uint8_t>& page) {
  uint32_t crc = 0;
  for (size_t i = 0; i < page.size(); ++i) {
    const uint8_t b = i >= 22 && i < 26 ? 0 : page[i];  // the CRC field counts as zeros
    crc = (crc << 8) ^ kCrcTable[(crc >> 24) ^ b];
  }
  return crc;
}

std::string ExtensionOf(const std::vector<uint8_t>& page, size_t payload) {
  const auto starts = [&](std::string_view text) {
    return page.size() >= payload + text.size() &&
           std::string_view(reinterpret_cast<const char*>(page.data() + payload), text.size()) == text;
  };
  if (starts("OpusHead")) return "opus";
  if (starts("\x80theora")) return "ogv";
  return "ogg";
}

}  // namespace

std::optional<CarvedFile> CarveOgg(CarveInput& in) {
  const uint64_t bound = std::min(in.limit(), kMaxOgg);
  std::set<uint32_t> open;
  std::vector<uint8_t> page;
  CarvedFile file;
  uint64_t pos = 0;
  while (pos + 27 <= bound) {
    uint8_t head[27];
    if (!in.Read(pos, head, sizeof head) || std::memcmp(head, "OggS", 4) != 0 || head[4] != 0) return std::nullopt;
    const uint8_t type = head[5], segments = head[26];
    const uint32_t serial = uint32_t{head[14]} | uint32_t{head[15]} << 8 | uint32_t{head[16]} << 16 |
                            uint32_t{head[17]} << 24;
    const uint32_t crc = uint32_t{head[22]} | uint32_t{head[23]} << 8 | uint32_t{head[24]} << 16 |
                         uint32_t{head[25]} << 24;
    page.assign(head, head + sizeof head);
    page.resize(27 + segments);
    if (!in.Read(pos + 27, page.data() + 27, segments)) return std::nullopt;
    size_t body = 0;
    for (size_t i = 0; i < segments; ++i) body += page[27 + i];
    page.resize(27 + segments + body);
    if (pos + page.size() > bound || !in.Read(pos + 27 + segments, page.data() + 27 + segments, body) ||
        OggCrc(page) != crc) {
      return std::nullopt;
    }
    if (pos == 0) file.extension = ExtensionOf(page, 27 + segments);
    if (type & kBegins) {
      if (open.size() >= kMaxStreams || !open.insert(serial).second) return std::nullopt;
    } else if (!open.contains(serial)) {
      return std::nullopt;  // a page of a stream that did not begin here
    }
    if (type & kEnds) open.erase(serial);
    pos += page.size();
    if (open.empty()) {
      file.length = pos;
      return file;
    }
  }
  return std::nullopt;
}

}  // namespace salvor::carve
