#include "shared/fat_copies.h"

#include <algorithm>
#include <vector>

#include "platform/utf8.h"

namespace salvor::engine {
namespace {

uint32_t Le(const std::string& b, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(b[at + i]);
  return v;
}

std::optional<std::string> ReadAt(const ImageBytes& image, uint64_t at, uint64_t length) {
  if (length == 0 || at + length > image.size) return std::nullopt;
  return image.read(at, length);
}

std::u16string Num(uint64_t n) { return Utf8ToUtf16(std::to_string(n)); }

struct Layout {
  bool fat32 = false;
  uint64_t sectorBytes = 0, clusterBytes = 0, fatStart = 0, fatBytes = 0, dataStart = 0, clusters = 0;
  uint64_t rootStart = 0, rootBytes = 0;  // the root folder's first cluster, or FAT16's region
};

std::optional<Layout> ReadLayout(const ImageBytes& image, uint64_t offset) {
  const std::optional<std::string> boot = ReadAt(image, offset, 512);
  if (!boot || Le(*boot, 510, 2) != 0xAA55) return std::nullopt;
  Layout l;
  l.sectorBytes = Le(*boot, 0x0B, 2);
  const uint64_t perCluster = static_cast<uint8_t>((*boot)[0x0D]), reserved = Le(*boot, 0x0E, 2);
  const uint64_t fats = static_cast<uint8_t>((*boot)[0x10]), rootEntries = Le(*boot, 0x11, 2);
  const uint64_t total = Le(*boot, 0x13, 2) != 0 ? Le(*boot, 0x13, 2) : Le(*boot, 0x20, 4);
  uint64_t fatSectors = Le(*boot, 0x16, 2);
  l.fat32 = fatSectors == 0;
  if (l.fat32) fatSectors = Le(*boot, 0x24, 4);
  if (fats != 2 || l.sectorBytes < 512 || l.sectorBytes > 4096 || perCluster == 0 || fatSectors == 0) return std::nullopt;
  const uint64_t rootSectors = (rootEntries * 32 + l.sectorBytes - 1) / l.sectorBytes;
  const uint64_t dataSector = reserved + 2 * fatSectors + rootSectors;
  if (dataSector >= total) return std::nullopt;
  l.clusterBytes = perCluster * l.sectorBytes;
  l.fatStart = offset + reserved * l.sectorBytes;
  l.fatBytes = fatSectors * l.sectorBytes;
  l.dataStart = offset + dataSector * l.sectorBytes;
  l.clusters = (total - dataSector) / perCluster;
  if (!l.fat32 && l.clusters < 4085) return std::nullopt;  // FAT12: entries of 1.5 bytes, not judged
  if (l.fat32) {
    const uint64_t root = Le(*boot, 0x2C, 4);
    if (root < 2 || root >= l.clusters + 2) return std::nullopt;
    l.rootStart = l.dataStart + (root - 2) * l.clusterBytes;
    l.rootBytes = l.clusterBytes;
  } else {
    l.rootStart = offset + (reserved + 2 * fatSectors) * l.sectorBytes;
    l.rootBytes = rootSectors * l.sectorBytes;
  }
  return l;
}

struct Entry {
  uint32_t first;
  uint64_t clusters;  // the chain's length its size asks for; 0 for a folder (any)
};

// How a table's chains fit the entries: each chain followed to its end, bounded by the
// clusters there are, a revisited cluster ending it as a loop.
struct Fit {
  int fitting = 0, loops = 0;
};

Fit Judge(const Layout& l, const std::string& fat, const std::vector<Entry>& entries) {
  const uint64_t width = l.fat32 ? 4 : 2;
  const uint32_t end = l.fat32 ? 0x0FFFFFF8 : 0xFFF8;
  Fit fit;
  for (const Entry& e : entries) {
    std::vector<bool> seen(l.clusters + 2, false);
    uint64_t length = 0;
    uint32_t c = e.first;
    bool ended = false, looped = false;
    while (c >= 2 && c < l.clusters + 2 && (c + 1) * width <= fat.size()) {
      if (seen[c]) {
        looped = true;
        break;
      }
      seen[c] = true;
      ++length;
      uint32_t next = Le(fat, c * width, static_cast<int>(width));
      if (l.fat32) next &= 0x0FFFFFFF;
      if (next >= end) {
        ended = true;
        break;
      }
      c = next;
    }
    fit.loops += looped;
    fit.fitting += ended && (e.clusters == 0 || length == e.clusters);
  }
  return fit;
}

}  // namespace

std::optional<FatJudgement> JudgeFatCopies(const ImageBytes& image, uint64_t offset) {
  const std::optional<Layout> l = ReadLayout(image, offset);
  if (!l) return std::nullopt;
  // A healthy table costs one comparison of its start.
  const uint64_t probe = std::min<uint64_t>(l->fatBytes, 64 << 10);
  const std::optional<std::string> head1 = ReadAt(image, l->fatStart, probe);
  const std::optional<std::string> head2 = ReadAt(image, l->fatStart + l->fatBytes, probe);
  if (!head1 || !head2 || *head1 == *head2) return std::nullopt;
  const std::optional<std::string> first = ReadAt(image, l->fatStart, l->fatBytes);
  const std::optional<std::string> second = ReadAt(image, l->fatStart + l->fatBytes, l->fatBytes);
  const std::optional<std::string> root = ReadAt(image, l->rootStart, l->rootBytes);
  if (!first || !second || !root) return std::nullopt;
  std::vector<Entry> entries;
  for (size_t at = 0; at + 32 <= root->size(); at += 32) {
    const uint8_t lead = static_cast<uint8_t>((*root)[at]), attributes = static_cast<uint8_t>((*root)[at + 11]);
    if (lead == 0) break;
    if (lead == 0xE5 || lead == '.' || (attributes & 0x0F) == 0x0F || (attributes & 0x08)) continue;
    const uint32_t cluster = Le(*root, at + 26, 2) | (l->fat32 ? Le(*root, at + 20, 2) << 16 : 0);
    const uint64_t size = Le(*root, at + 28, 4);
    if (cluster < 2 || (size == 0 && !(attributes & 0x10))) continue;
    entries.push_back({cluster, (attributes & 0x10) ? 0 : (size + l->clusterBytes - 1) / l->clusterBytes});
  }
  const Fit one = Judge(*l, *first, entries), two = Judge(*l, *second, entries);
  const std::u16string of = Num(entries.size());
  FatJudgement j;
  if (two.fitting > one.fitting) {
    j.at = l->fatStart;
    j.second = *second;
    j.told = u"first FAT disagrees with the root folder (" + Num(one.fitting) + u" of " + of +
             u" chains fit); read through the second FAT (" + Num(two.fitting) + u" of " + of + u")";
    return j;
  }
  j.told = u"the two FATs disagree; the second is refused: " + Num(two.fitting) + u" of " + of +
           u" chains fit the root folder's entries (the first: " + Num(one.fitting) + u")";
  if (two.loops > 0) j.told += u", " + Num(two.loops) + u" of its chains loop";
  return j;
}

}  // namespace salvor::engine
