/*
 * Decodes partition entries straight from image bytes, trying 512-byte sectors first and 4096-byte
 * ones only when that pass yields no partition. Reads go through one bounds-checked helper, so a
 * table cut short still gives the entries before the cut. The returned ranges are not clipped and
 * may reach past the image's end.
 */
#include "gpt_table.h"

#include <algorithm>
#include <cstring>

namespace salvor::tsk {
namespace {

// Bounds of what a table may name: a real one has 128 entries of 128 bytes.
constexpr uint32_t kMaxEntries = 4096;
constexpr uint32_t kMaxEntryBytes = 4096;

uint64_t Le(const uint8_t* p, int bytes) {
  uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= uint64_t{p[i]} << (8 * i);
  return v;
}

// Subtracting from the size avoids the wrap that offset + length could have. A short read counts
// as failure, and the reset leaves no libtsk error behind.
bool ReadAt(TSK_IMG_INFO* img, uint64_t offset, uint8_t* to, size_t length) {
  if (offset > static_cast<uint64_t>(img->size) || length > static_cast<uint64_t>(img->size) - offset) return false;
  const ssize_t got = tsk_img_read(img, static_cast<TSK_OFF_T>(offset), reinterpret_cast<char*>(to), length);
  tsk_error_reset();
  return got == static_cast<ssize_t>(length);
}

std::vector<GptPartition> ReadWithSectorSize(TSK_IMG_INFO* img, uint32_t sector) {
  std::vector<GptPartition> parts;
  uint8_t header[92];
  if (!ReadAt(img, sector, header, sizeof header) || std::memcmp(header, "EFI PART", 8) != 0) return parts;
  const uint64_t entriesLba = Le(header + 72, 8);
  const uint32_t count = static_cast<uint32_t>(Le(header + 80, 4));
  const uint32_t entryBytes = static_cast<uint32_t>(Le(header + 84, 4));
  // The LBA bound also keeps entriesLba * sector below from overflowing.
  if (entryBytes < 128 || entryBytes > kMaxEntryBytes || entryBytes % 8 != 0 || count == 0 ||
      entriesLba == 0 || entriesLba > static_cast<uint64_t>(img->size) / sector) {
    return parts;
  }
  std::vector<uint8_t> entry(entryBytes);
  static const uint8_t kUnused[16] = {};
  for (uint32_t i = 0; i < std::min(count, kMaxEntries); ++i) {
    if (!ReadAt(img, entriesLba * sector + uint64_t{i} * entryBytes, entry.data(), entryBytes)) break;
    if (std::memcmp(entry.data(), kUnused, 16) == 0) continue;
    const uint64_t first = Le(entry.data() + 32, 8), last = Le(entry.data() + 40, 8);
    // The last sector is inclusive: 34 to 2081 at 512 bytes gives offset 17408 and length 1048576.
    // The upper bound keeps (last + 1) * sector within 64 bits.
    if (first == 0 || last < first || last > UINT64_MAX / sector - 1) continue;
    // Skipped slots still count, so used slots 1 and 3 keep those numbers.
    parts.push_back({static_cast<int>(i + 1), first * sector, (last - first + 1) * sector});
  }
  return parts;
}

}  // namespace

bool HasProtectiveMbr(TSK_IMG_INFO* img) {
  uint8_t mbr[512];
  if (!ReadAt(img, 0, mbr, sizeof mbr) || mbr[510] != 0x55 || mbr[511] != 0xAA) return false;
  for (int i = 0; i < 4; ++i) {
    if (mbr[446 + 16 * i + 4] == 0xEE) return true;
  }
  return false;
}

std::vector<GptPartition> ReadGptPartitions(TSK_IMG_INFO* img) {
  for (uint32_t sector : {512u, 4096u}) {
    std::vector<GptPartition> parts = ReadWithSectorSize(img, sector);
    if (!parts.empty()) return parts;
  }
  return {};
}

}  // namespace salvor::tsk
