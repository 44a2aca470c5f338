#include "lost_partitions.h"

#include <algorithm>
#include <cstring>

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

uint16_t Le16(const unsigned char* b) { return static_cast<uint16_t>(b[0] | b[1] << 8); }

bool LooksLikeFileSystem(const unsigned char* b) {
  // ext2/3/4, unless it is a backup superblock (which names its group) inside one.
  if (Le16(b + 1024 + 0x38) == 0xEF53) return Le16(b + 1024 + 0x5A) == 0;
  if (Le16(b + 510) != 0xAA55) return false;
  if (std::memcmp(b + 3, "NTFS    ", 8) == 0 || std::memcmp(b + 3, "EXFAT   ", 8) == 0) return true;
  const uint16_t sectorBytes = Le16(b + 0x0B);
  const bool sectorOk = sectorBytes >= 512 && sectorBytes <= 4096 && (sectorBytes & (sectorBytes - 1)) == 0;
  return sectorOk && (std::memcmp(b + 0x36, "FAT", 3) == 0 || std::memcmp(b + 0x52, "FAT32", 5) == 0);
}

}  // namespace

std::vector<LostFileSystem> FindLostFileSystems(TSK_IMG_INFO* image, const std::function<uint64_t(uint64_t)>& opens,
                                                const std::function<bool(uint64_t)>& going) {
  std::vector<LostFileSystem> found;
  const uint64_t size = image->size > 0 ? static_cast<uint64_t>(image->size) : 0;
  unsigned char probe[kProbe];
  uint64_t at = NextBoundary(0);
  while (at + kProbe <= size) {
    if (!going(at)) break;
    // The image's own read: libtsk's cache would fill 64 KiB for every 2 KiB probed.
    const ssize_t got = image->read(image, static_cast<TSK_OFF_T>(at), reinterpret_cast<char*>(probe), kProbe);
    if (got == static_cast<ssize_t>(kProbe) && LooksLikeFileSystem(probe)) {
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
