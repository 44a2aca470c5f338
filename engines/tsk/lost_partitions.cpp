#include "lost_partitions.h"

#include <algorithm>
#include <cstring>

#include "shared/byte_order.h"

namespace salvor::tsk {
namespace {

constexpr uint64_t kSector = 512;
constexpr uint64_t kMiB = 1 << 20;
constexpr uint64_t kCylinder = 255 * 63 * kSector;
constexpr uint64_t kTrack = 63 * kSector;
constexpr size_t kProbe = 2048;  // a boot sector, and an ext superblock at byte 1024

// The next place after `after` where a partition is usually made.
uint64_t NextBoundary(uint64_t after) {
  const uint64_t mib = (after / kMiB + 1) * kMiB;
  const uint64_t cylinder = (after / kCylinder + 1) * kCylinder;
  const uint64_t track = after < kTrack ? kTrack : ((after - kTrack) / kCylinder + 1) * kCylinder + kTrack;
  return std::min({mib, cylinder, track});
}

using engine::Le16;

bool LooksLikeFileSystem(const unsigned char* b) {
  // ext2/3/4, unless it is a backup superblock (which names its group) inside one.
  if (Le16(b + 1024 + 0x38) == 0xEF53) return Le16(b + 1024 + 0x5A) == 0;
  if (Le16(b + 510) != 0xAA55) return false;
  if (std::memcmp(b + 3, "NTFS    ", 8) == 0 || std::memcmp(b + 3, "EXFAT   ", 8) == 0) return true;
  const uint16_t sectorBytes = Le16(b + 0x0B);
  const bool sectorOk = sectorBytes >= 512 && sectorBytes <= 4096 && (sectorBytes & (sectorBytes - 1)) == 0;
  return sectorOk && (std::memcmp(b + 0x36, "FAT", 3) == 0 || std::memcmp(b + 0x52, "FAT32", 5) == 0);
}

// The 2 KiB at `at` look like a file system's start.
bool ProbeLooksLikeFileSystem(TSK_IMG_INFO* image, uint64_t at) {
  unsigned char probe[kProbe];
  // The image's own read: libtsk's cache would fill 64 KiB for every 2 KiB probed.
  const ssize_t got = image->read(image, static_cast<TSK_OFF_T>(at), reinterpret_cast<char*>(probe), kProbe);
  return got == static_cast<ssize_t>(kProbe) && LooksLikeFileSystem(probe);
}

// Where a partition made right after `end` would start: there itself (when it is a
// sector boundary past the disk's first track), or at the next boundary of each kind.
std::vector<uint64_t> PlacesAfter(uint64_t end) {
  std::vector<uint64_t> places;
  if (end >= kTrack && end % kSector == 0) places.push_back(end);
  const uint64_t before = end == 0 ? 0 : end - 1;
  places.push_back((before / kMiB + 1) * kMiB);
  places.push_back((before / kCylinder + 1) * kCylinder);
  places.push_back(before < kTrack ? kTrack : ((before - kTrack) / kCylinder + 1) * kCylinder + kTrack);
  std::sort(places.begin(), places.end());
  places.erase(std::unique(places.begin(), places.end()), places.end());
  return places;
}

}  // namespace

std::vector<LostFileSystem> FindBesideTable(TSK_IMG_INFO* image, const std::vector<LostFileSystem>& listed,
                                            const std::function<uint64_t(uint64_t)>& opens) {
  std::vector<LostFileSystem> found;
  const uint64_t size = image->size > 0 ? static_cast<uint64_t>(image->size) : 0;
  std::vector<LostFileSystem> spans = listed;
  std::sort(spans.begin(), spans.end(), [](const LostFileSystem& a, const LostFileSystem& b) { return a.offset < b.offset; });
  // The gaps: from the disk's start, or a listed partition's end, to the next one's start.
  uint64_t from = 0;
  for (size_t i = 0; i <= spans.size(); ++i) {
    const uint64_t to = i < spans.size() ? spans[i].offset : size;
    for (bool more = true; more && from < to;) {
      more = false;
      for (uint64_t at : PlacesAfter(from)) {
        if (at + kProbe > to || !ProbeLooksLikeFileSystem(image, at)) continue;
        const uint64_t length = opens(at);
        if (length == 0) continue;
        found.push_back({at, std::min(length, to - at)});
        from = at + found.back().length;  // the next one may follow right after it
        more = true;
        break;
      }
    }
    if (i < spans.size()) from = std::max(from, spans[i].offset + spans[i].length);
  }
  tsk_error_reset();
  return found;
}

std::vector<LostFileSystem> FindLostFileSystems(TSK_IMG_INFO* image, const std::function<uint64_t(uint64_t)>& opens,
                                                const std::function<bool(uint64_t)>& going) {
  std::vector<LostFileSystem> found;
  const uint64_t size = image->size > 0 ? static_cast<uint64_t>(image->size) : 0;
  uint64_t at = NextBoundary(0);
  while (at + kProbe <= size) {
    if (!going(at)) break;
    if (ProbeLooksLikeFileSystem(image, at)) {
      if (const uint64_t length = opens(at); length != 0) {
        found.push_back({at, std::min(length, size - at)});
        // The next file system may start right at this one's end.
        if (at + length < size) {
          at += length;
          continue;
        }
        break;
      }
    }
    at = NextBoundary(at);
  }
  tsk_error_reset();
  return found;
}

}  // namespace salvor::tsk
