#include "shared/fat_copies.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "shared/image_bytes.h"
#include "platform/utf8.h"

namespace salvor::engine {
namespace {

constexpr uint64_t kCompareChunk = 1 << 20;
// The judgement reads folders to find chains to check: enough of the tree to tell the
// copies apart, never all of a huge or hostile one.
constexpr uint64_t kMostFolderBytes = 16 << 20;
constexpr size_t kMostFolders = 4096;

uint32_t Le(const std::string& b, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(b[at + i]);
  return v;
}

std::u16string Num(uint64_t n) { return Utf8ToUtf16(std::to_string(n)); }

enum class Width { k12, k16, k32 };

struct Layout {
  Width width = Width::k16;
  uint64_t sectorBytes = 0, clusterBytes = 0, fatStart = 0, fatBytes = 0, dataStart = 0, clusters = 0;
  uint32_t rootCluster = 0;                // FAT32's root folder
  uint64_t rootStart = 0, rootBytes = 0;   // FAT12/16's fixed root region
};

std::optional<Layout> ReadLayout(const ImageBytes& image, uint64_t offset) {
  const std::optional<std::string> boot = ReadBytes(image, offset, 512);
  if (!boot || Le(*boot, 510, 2) != 0xAA55) return std::nullopt;
  Layout l;
  l.sectorBytes = Le(*boot, 0x0B, 2);
  const uint64_t perCluster = static_cast<uint8_t>((*boot)[0x0D]), reserved = Le(*boot, 0x0E, 2);
  const uint64_t fats = static_cast<uint8_t>((*boot)[0x10]), rootEntries = Le(*boot, 0x11, 2);
  const uint64_t total = Le(*boot, 0x13, 2) != 0 ? Le(*boot, 0x13, 2) : Le(*boot, 0x20, 4);
  uint64_t fatSectors = Le(*boot, 0x16, 2);
  const bool fat32 = fatSectors == 0;
  if (fat32) fatSectors = Le(*boot, 0x24, 4);
  if (fats != 2 || l.sectorBytes < 512 || l.sectorBytes > 4096 || perCluster == 0 || fatSectors == 0) return std::nullopt;
  const uint64_t rootSectors = (rootEntries * 32 + l.sectorBytes - 1) / l.sectorBytes;
  const uint64_t dataSector = reserved + 2 * fatSectors + rootSectors;
  if (dataSector >= total) return std::nullopt;
  l.clusterBytes = perCluster * l.sectorBytes;
  l.fatStart = offset + reserved * l.sectorBytes;
  l.fatBytes = fatSectors * l.sectorBytes;
  l.dataStart = offset + dataSector * l.sectorBytes;
  l.clusters = (total - dataSector) / perCluster;
  l.width = fat32 ? Width::k32 : l.clusters < 4085 ? Width::k12 : Width::k16;
  // No more clusters than a table holds entries for: a boot sector's counts are untrusted.
  const uint64_t entries = l.width == Width::k12 ? l.fatBytes * 2 / 3 : l.fatBytes / (l.width == Width::k16 ? 2 : 4);
  if (entries < 2) return std::nullopt;
  l.clusters = std::min(l.clusters, entries - 2);
  if (fat32) {
    l.rootCluster = Le(*boot, 0x2C, 4);
    if (l.rootCluster < 2 || l.rootCluster >= l.clusters + 2) return std::nullopt;
  } else {
    l.rootStart = offset + (reserved + 2 * fatSectors) * l.sectorBytes;
    l.rootBytes = rootSectors * l.sectorBytes;
  }
  return l;
}

constexpr uint32_t kNoCluster = 0xFFFFFFFF;

// The entry of cluster `c` in `fat`: the next cluster, or an end mark, or kNoCluster
// where the table does not hold it.
uint32_t EntryOf(const Layout& l, const std::string& fat, uint32_t c) {
  switch (l.width) {
    case Width::k12: {
      const uint64_t at = c + c / 2;
      if (at + 2 > fat.size()) return kNoCluster;
      const uint32_t pair = Le(fat, at, 2);
      return c % 2 ? pair >> 4 : pair & 0xFFF;
    }
    case Width::k16:
      return (c + 1) * 2ull <= fat.size() ? Le(fat, c * 2, 2) : kNoCluster;
    case Width::k32:
      return (c + 1) * 4ull <= fat.size() ? Le(fat, c * 4, 4) & 0x0FFFFFFF : kNoCluster;
  }
  return kNoCluster;
}

bool IsEnd(const Layout& l, uint32_t entry) {
  return l.width == Width::k12 ? entry >= 0xFF8 : l.width == Width::k16 ? entry >= 0xFFF8 : entry >= 0x0FFFFFF8;
}

bool InData(const Layout& l, uint32_t c) { return c >= 2 && c < l.clusters + 2; }

// One copy followed through the folder tree: how many chains end where their entries'
// sizes say (a folder's anywhere), and how many run into a cluster they passed.
class TreeJudge {
 public:
  TreeJudge(const ImageBytes& image, const Layout& l, const std::string& fat)
      : image_(image), l_(l), fat_(fat), stamp_(l.clusters + 2, 0) {}

  struct Fit {
    uint64_t fitting = 0, chains = 0, loops = 0;
  };

  Fit Judge() {
    std::vector<uint32_t> folders;
    if (l_.width == Width::k32) {
      folders.push_back(l_.rootCluster);
      Count(l_.rootCluster, 0);
    } else if (const std::optional<std::string> root = ReadBytes(image_, l_.rootStart, l_.rootBytes)) {
      Entries(*root, folders);
    }
    std::unordered_set<uint32_t> seen(folders.begin(), folders.end());
    for (size_t i = 0; i < folders.size() && i < kMostFolders && read_ < kMostFolderBytes; ++i) {
      std::string bytes;
      for (uint32_t c : Chain(folders[i], 0)) {
        const std::optional<std::string> cluster = ReadBytes(image_, l_.dataStart + (c - 2) * l_.clusterBytes, l_.clusterBytes);
        if (!cluster) break;
        bytes += *cluster;
        read_ += l_.clusterBytes;
        if (read_ >= kMostFolderBytes) break;
      }
      std::vector<uint32_t> below;
      Entries(bytes, below);
      for (uint32_t f : below) {
        if (seen.insert(f).second) folders.push_back(f);
      }
    }
    return fit_;
  }

 private:
  // The chain from `first`, at most `most` clusters (0: as long as the data area); ends
  // early at a cluster it passed (a loop), at a free or bad entry, or at the end mark.
  std::vector<uint32_t> Chain(uint32_t first, uint64_t most, bool* ended = nullptr, bool* looped = nullptr) {
    ++generation_;
    std::vector<uint32_t> chain;
    const uint64_t bound = most != 0 ? most + 1 : l_.clusters;
    for (uint32_t c = first; InData(l_, c) && chain.size() < bound;) {
      if (stamp_[c] == generation_) {
        if (looped != nullptr) *looped = true;
        break;
      }
      stamp_[c] = generation_;
      chain.push_back(c);
      const uint32_t next = EntryOf(l_, fat_, c);
      if (next == kNoCluster) break;
      if (IsEnd(l_, next)) {
        if (ended != nullptr) *ended = true;
        break;
      }
      c = next;
    }
    return chain;
  }

  // One entry's chain against the clusters its size asks for (0: a folder, any length).
  void Count(uint32_t first, uint64_t clusters) {
    bool ended = false, looped = false;
    const std::vector<uint32_t> chain = Chain(first, clusters, &ended, &looped);
    ++fit_.chains;
    fit_.loops += looped;
    fit_.fitting += ended && (clusters == 0 || chain.size() == clusters);
  }

  // The entries of a folder's bytes: each file's chain counted, each folder's first
  // cluster added to `folders`.
  void Entries(const std::string& bytes, std::vector<uint32_t>& folders) {
    for (size_t at = 0; at + 32 <= bytes.size(); at += 32) {
      const uint8_t lead = static_cast<uint8_t>(bytes[at]), attributes = static_cast<uint8_t>(bytes[at + 11]);
      if (lead == 0) break;
      if (lead == 0xE5 || lead == '.' || (attributes & 0x0F) == 0x0F || (attributes & 0x08)) continue;
      const uint32_t cluster = Le(bytes, at + 26, 2) | (l_.width == Width::k32 ? Le(bytes, at + 20, 2) << 16 : 0);
      const uint64_t size = Le(bytes, at + 28, 4);
      const bool folder = attributes & 0x10;
      if (!InData(l_, cluster) || (size == 0 && !folder)) continue;
      Count(cluster, folder ? 0 : (size + l_.clusterBytes - 1) / l_.clusterBytes);
      if (folder) folders.push_back(cluster);
    }
  }

  const ImageBytes& image_;
  const Layout& l_;
  const std::string& fat_;
  std::vector<uint32_t> stamp_;  // the generation of the chain that last passed each cluster
  uint32_t generation_ = 0;
  uint64_t read_ = 0;
  Fit fit_;
};

// Whether the two copies hold the same bytes, read a piece at a time: a healthy table
// costs one pass over both and keeps nothing.
bool CopiesAgree(const ImageBytes& image, const Layout& l) {
  for (uint64_t done = 0; done < l.fatBytes; done += kCompareChunk) {
    const uint64_t length = std::min(kCompareChunk, l.fatBytes - done);
    const std::optional<std::string> one = ReadBytes(image, l.fatStart + done, length);
    const std::optional<std::string> two = ReadBytes(image, l.fatStart + l.fatBytes + done, length);
    if (!one || !two) return true;  // a table the image does not hold whole is not judged
    if (*one != *two) return false;
  }
  return true;
}

std::u16string Fits(const TreeJudge::Fit& f) { return Num(f.fitting) + u" of " + Num(f.chains); }

}  // namespace

std::optional<FatJudgement> JudgeFatCopies(const ImageBytes& image, uint64_t offset) {
  const std::optional<Layout> l = ReadLayout(image, offset);
  if (!l || CopiesAgree(image, *l)) return std::nullopt;
  const std::optional<std::string> first = ReadBytes(image, l->fatStart, l->fatBytes);
  std::optional<std::string> second = ReadBytes(image, l->fatStart + l->fatBytes, l->fatBytes);
  if (!first || !second) return std::nullopt;
  const TreeJudge::Fit one = TreeJudge(image, *l, *first).Judge();
  const TreeJudge::Fit two = TreeJudge(image, *l, *second).Judge();
  FatJudgement j;
  if (two.fitting > one.fitting) {
    j.differing.assign(l->clusters + 2, false);
    for (uint32_t c = 2; c < l->clusters + 2; ++c) j.differing[c] = EntryOf(*l, *first, c) != EntryOf(*l, *second, c);
    j.dataStart = l->dataStart;
    j.clusterBytes = l->clusterBytes;
    j.at = l->fatStart;
    j.second = std::move(*second);
    j.told = u"first FAT disagrees with the folder tree (" + Fits(one) + u" chains fit); read through the second FAT (" +
             Fits(two) + u")";
    return j;
  }
  j.told = u"the two FATs disagree; the second is refused: " + Fits(two) + u" chains fit the folders' entries (the first: " +
           Fits(one) + u")";
  if (two.loops > 0) j.told += u", " + Num(two.loops) + u" of its chains loop";
  return j;
}

}  // namespace salvor::engine
