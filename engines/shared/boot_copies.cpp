#include "shared/boot_copies.h"

#include <cstring>
#include <string>

#include "platform/utf8.h"

namespace salvor::engine {
namespace {

uint16_t Le16(const std::string& b, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}
uint32_t Le32(const std::string& b, size_t at) { return Le16(b, at) | static_cast<uint32_t>(Le16(b, at + 2)) << 16; }
uint64_t Le64(const std::string& b, size_t at) { return Le32(b, at) | static_cast<uint64_t>(Le32(b, at + 4)) << 32; }

std::u16string Num(uint64_t n) { return Utf8ToUtf16(std::to_string(n)); }

// `length` bytes at `at`, or nothing when the image does not hold them all.
std::optional<std::string> ReadAt(const ImageBytes& image, uint64_t at, size_t length) {
  if (at + length > image.size) return std::nullopt;
  return image.read(at, length);
}

bool IsPowerOfTwo(uint64_t n) { return n != 0 && (n & (n - 1)) == 0; }

// ext2/3/4: with sparse superblocks the copies lie in groups 1 and the powers of 3, 5 and
// 7; a copy names its own group and agrees with the layout that put it there.
void ExtCopies(const ImageBytes& image, uint64_t offset, uint64_t length, std::vector<BootCopy>* copies,
               std::vector<std::u16string>* refused) {
  static const uint32_t kGroups[] = {1, 3, 5, 7, 9, 25, 27, 49, 81, 125, 243, 343};
  for (uint32_t log = 0; log <= 6; ++log) {
    const uint64_t blockBytes = 1024ull << log;
    const uint64_t perGroup = 8 * blockBytes;  // a block bitmap of one block
    const uint64_t firstData = blockBytes == 1024 ? 1 : 0;
    for (uint32_t group : kGroups) {
      const uint64_t at = offset + (group * perGroup + firstData) * blockBytes;
      if (at + 1024 > offset + length) break;
      const std::optional<std::string> sb = ReadAt(image, at, 1024);
      if (!sb || Le16(*sb, 0x38) != 0xEF53) continue;
      const std::u16string which = u"the copy in group " + Num(group);
      const uint64_t blocks = Le32(*sb, 0x04), inodes = Le32(*sb, 0x00), inodesPerGroup = Le32(*sb, 0x28);
      const uint64_t groups = blocks > firstData ? (blocks - firstData + perGroup - 1) / perGroup : 0;
      std::u16string wrong;
      if (Le16(*sb, 0x5A) != group) wrong = u"names group " + Num(Le16(*sb, 0x5A));
      else if (Le32(*sb, 0x18) != log) wrong = u"gives blocks of " + Num(1024ull << (Le32(*sb, 0x18) & 31)) + u" bytes";
      else if (Le32(*sb, 0x20) != perGroup) wrong = u"gives " + Num(Le32(*sb, 0x20)) + u" blocks per group";
      else if (Le32(*sb, 0x14) != firstData) wrong = u"gives its first data block as " + Num(Le32(*sb, 0x14));
      else if (groups <= group) wrong = u"gives " + Num(blocks) + u" blocks, too few for group " + Num(group);
      else if (blocks * blockBytes > length) wrong = u"gives more blocks than its place holds";
      else if (inodesPerGroup == 0 || inodes != inodesPerGroup * groups)
        wrong = u"gives " + Num(inodes) + u" inodes, not " + Num(inodesPerGroup) + u" in each of " + Num(groups) + u" groups";
      if (!wrong.empty()) {
        refused->push_back(which + u" is refused: it " + wrong);
        continue;
      }
      copies->push_back({offset + 1024, *sb, u"primary superblock unreadable; read through " + which});
    }
  }
}

// FAT32: the backup boot sector lies in the reserved sectors, where the boot sector's own
// field says (sector 6 as formatted).
void Fat32Copy(const ImageBytes& image, uint64_t offset, uint64_t length, std::vector<BootCopy>* copies,
               std::vector<std::u16string>* refused) {
  for (uint64_t sectorBytes = 512; sectorBytes <= 4096; sectorBytes *= 2) {
    const std::optional<std::string> bs = ReadAt(image, offset + 6 * sectorBytes, sectorBytes);
    if (!bs || Le16(*bs, 510) != 0xAA55 || bs->compare(0x52, 8, "FAT32   ") != 0) continue;
    const uint64_t reserved = Le16(*bs, 0x0E), total = Le32(*bs, 0x20);
    std::u16string wrong;
    if (Le16(*bs, 0x0B) != sectorBytes) wrong = u"gives sectors of " + Num(Le16(*bs, 0x0B)) + u" bytes";
    else if (Le16(*bs, 0x32) != 6) wrong = u"places its backup at sector " + Num(Le16(*bs, 0x32));
    else if (!IsPowerOfTwo(static_cast<uint8_t>((*bs)[0x0D]))) wrong = u"gives a cluster size that is no power of two";
    else if (reserved <= 6 || (*bs)[0x10] == 0) wrong = u"gives no room for itself or for a FAT";
    else if (total * sectorBytes > length) wrong = u"gives " + Num(total) + u" sectors, more than its place holds";
    if (!wrong.empty()) {
      refused->push_back(u"the backup boot sector is refused: it " + wrong);
      continue;
    }
    copies->push_back({offset, *bs, u"boot sector unreadable; read through the backup boot sector (sector 6)"});
  }
}

// NTFS: the backup boot sector is the volume's last sector, right after the sectors its
// own count gives.
void NtfsCopy(const ImageBytes& image, uint64_t offset, uint64_t length, std::vector<BootCopy>* copies,
              std::vector<std::u16string>* refused) {
  for (uint64_t sectorBytes = 512; sectorBytes <= 4096; sectorBytes *= 2) {
    if (length < 2 * sectorBytes) break;
    const uint64_t at = offset + (length / sectorBytes - 1) * sectorBytes;
    const std::optional<std::string> bs = ReadAt(image, at, sectorBytes);
    if (!bs || Le16(*bs, 510) != 0xAA55 || bs->compare(3, 8, "NTFS    ") != 0) continue;
    const uint64_t total = Le64(*bs, 0x28), clusterSectors = static_cast<uint8_t>((*bs)[0x0D]);
    std::u16string wrong;
    if (Le16(*bs, 0x0B) != sectorBytes) wrong = u"gives sectors of " + Num(Le16(*bs, 0x0B)) + u" bytes";
    else if (total != (at - offset) / sectorBytes)
      wrong = u"gives " + Num(total) + u" sectors, not the " + Num((at - offset) / sectorBytes) + u" before it";
    else if (!IsPowerOfTwo(clusterSectors) || clusterSectors > 128) wrong = u"gives a cluster size that is no power of two";
    else if (Le64(*bs, 0x30) >= total / clusterSectors) wrong = u"places $MFT outside the volume";
    if (!wrong.empty()) {
      refused->push_back(u"the backup boot sector is refused: it " + wrong);
      continue;
    }
    copies->push_back({offset, *bs, u"boot sector unreadable; read through the backup boot sector (the last sector)"});
  }
}

// exFAT: the backup boot region (sectors 12-23) whole, its checksum sector agreeing with
// the eleven before it.
void ExfatCopy(const ImageBytes& image, uint64_t offset, uint64_t length, std::vector<BootCopy>* copies,
               std::vector<std::u16string>* refused) {
  for (uint32_t shift = 9; shift <= 12; ++shift) {
    const uint64_t sectorBytes = 1ull << shift;
    const std::optional<std::string> region = ReadAt(image, offset + 12 * sectorBytes, 12 * sectorBytes);
    if (!region || Le16(*region, 510) != 0xAA55 || region->compare(3, 8, "EXFAT   ") != 0) continue;
    uint32_t sum = 0;
    for (uint64_t i = 0; i < 11 * sectorBytes; ++i) {
      if (i == 106 || i == 107 || i == 112) continue;  // volume flags and percent in use
      sum = ((sum & 1) ? 0x80000000u : 0) + (sum >> 1) + static_cast<uint8_t>((*region)[i]);
    }
    std::u16string wrong;
    if (static_cast<uint8_t>((*region)[0x6C]) != shift) wrong = u"gives sectors of another size";
    else if (Le32(*region, 11 * sectorBytes) != sum) wrong = u"fails its checksum";
    else if (Le64(*region, 0x48) * sectorBytes > length) wrong = u"gives more sectors than its place holds";
    else if (Le32(*region, 0x50) < 24) wrong = u"places its FAT inside the boot regions";
    if (!wrong.empty()) {
      refused->push_back(u"the backup boot region is refused: it " + wrong);
      continue;
    }
    copies->push_back({offset, *region, u"boot region unreadable; read through the backup boot region (sector 12)"});
  }
}

// Whether an MFT record holds together: its magic, and every sector's end carrying the
// update sequence number.
bool RecordHolds(const std::string& r, uint64_t sectorBytes) {
  if (r.compare(0, 4, "FILE") != 0) return false;
  const uint64_t usaAt = Le16(r, 4), usaCount = Le16(r, 6);
  if (usaCount < 2 || (usaCount - 1) * sectorBytes != r.size() || usaAt + 2 * usaCount > sectorBytes) return false;
  const uint16_t usn = Le16(r, usaAt);
  for (uint64_t i = 1; i < usaCount; ++i) {
    if (Le16(r, i * sectorBytes - 2) != usn) return false;
  }
  return true;
}

// NTFS: the first four MFT records ($MFT, $MFTMirr, $LogFile, $Volume) are kept again in
// $MFTMirr; a mirror record is taken for a damaged one when it holds together and names
// its own number.
void MftMirrorCopy(const ImageBytes& image, uint64_t offset, uint64_t length, std::vector<BootCopy>* copies,
                   std::vector<std::u16string>* refused) {
  const std::optional<std::string> bs = ReadAt(image, offset, 512);
  if (!bs || Le16(*bs, 510) != 0xAA55 || bs->compare(3, 8, "NTFS    ") != 0) return;
  const uint64_t sectorBytes = Le16(*bs, 0x0B), clusterSectors = static_cast<uint8_t>((*bs)[0x0D]);
  if (sectorBytes < 512 || sectorBytes > 4096 || !IsPowerOfTwo(clusterSectors)) return;
  const uint64_t clusterBytes = sectorBytes * clusterSectors;
  const int8_t sizeCode = static_cast<int8_t>((*bs)[0x40]);
  const uint64_t recordBytes = sizeCode > 0 ? sizeCode * clusterBytes : sizeCode > -31 ? 1ull << -sizeCode : 0;
  const uint64_t mft = Le64(*bs, 0x30) * clusterBytes, mirror = Le64(*bs, 0x38) * clusterBytes;
  if (recordBytes < sectorBytes || recordBytes > 65536 || mft == mirror) return;
  if (mft + 4 * recordBytes > length || mirror + 4 * recordBytes > length) return;
  std::optional<std::string> records = ReadAt(image, offset + mft, 4 * recordBytes);
  const std::optional<std::string> mirrored = ReadAt(image, offset + mirror, 4 * recordBytes);
  if (!records || !mirrored) return;
  std::vector<uint64_t> repaired;
  for (uint64_t i = 0; i < 4; ++i) {
    if (RecordHolds(records->substr(i * recordBytes, recordBytes), sectorBytes)) continue;
    const std::string copy = mirrored->substr(i * recordBytes, recordBytes);
    if (!RecordHolds(copy, sectorBytes) || (Le16(copy, 4) >= 0x30 && Le32(copy, 0x2C) != i)) {
      refused->push_back(u"the copy of MFT record " + Num(i) + u" in $MFTMirr is refused: it does not hold together");
      return;
    }
    records->replace(i * recordBytes, recordBytes, copy);
    repaired.push_back(i);
  }
  if (repaired.empty()) return;
  std::u16string which = repaired.size() == 1 ? u"MFT record " + Num(repaired[0])
                                              : u"MFT records " + Num(repaired.front()) + u"-" + Num(repaired.back());
  if (repaired.size() > 1 && repaired.back() - repaired.front() + 1 != repaired.size()) {
    which = u"MFT records";
    for (size_t k = 0; k < repaired.size(); ++k) which += (k == 0 ? u" " : u", ") + Num(repaired[k]);
  }
  copies->push_back({offset + mft, *records, which + u" fail their fixups; read through $MFTMirr"});
}

}  // namespace

std::vector<BootCopy> FindBootCopies(const ImageBytes& image, uint64_t offset, uint64_t length,
                                     std::vector<std::u16string>* refused, bool ext) {
  std::vector<BootCopy> copies;
  const uint64_t imageSize = image.size;
  if (offset >= imageSize) return copies;
  if (length == 0 || offset + length > imageSize) length = imageSize - offset;
  Fat32Copy(image, offset, length, &copies, refused);
  NtfsCopy(image, offset, length, &copies, refused);
  ExfatCopy(image, offset, length, &copies, refused);
  MftMirrorCopy(image, offset, length, &copies, refused);
  if (ext) ExtCopies(image, offset, length, &copies, refused);
  return copies;
}

}  // namespace salvor::engine
