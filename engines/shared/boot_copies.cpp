/*
 * Looks in an image for backup copies of a volume's start structures and returns those whose own
 * fields agree with the place they were found. The FAT32, NTFS and exFAT searches try sector sizes
 * from 512 to 4096 bytes, without reading the primary. A candidate lacking the right signature is
 * passed over in silence; one that has it but contradicts its place adds a reason to the shared
 * refused list. FindBootCopies fits the length to the image, then runs the searches in a fixed
 * order, which is the order of the result.
 */
#include "shared/boot_copies.h"

#include <cstring>

#include "shared/ext_backups.h"
#include "shared/image_bytes.h"
#include "shared/mft_mirror.h"
#include "platform/utf8.h"

namespace salvor::engine {
namespace {

std::u16string Num(uint64_t n) { return Utf8ToUtf16(std::to_string(n)); }

// A copy laid over one place.
BootCopy OneRange(uint64_t at, std::string bytes, std::u16string told) {
  BootCopy copy;
  copy.at = at;
  copy.bytes = std::move(bytes);
  copy.told = std::move(told);
  return copy;
}

// Zero needs its own test, as it has no bit set either; NtfsCopy divides by a number that passed
// here. 8 & 7 is 0, but 12 & 11 is 8.
bool IsPowerOfTwo(uint64_t n) { return n != 0 && (n & (n - 1)) == 0; }

// FAT32: the backup boot sector lies in the reserved sectors, where the boot sector's own
// field says (sector 6 as formatted).
void Fat32Copy(const ImageBytes& image, uint64_t offset, uint64_t length, std::vector<BootCopy>* copies,
               std::vector<std::u16string>* refused) {
  for (uint64_t sectorBytes = 512; sectorBytes <= 4096; sectorBytes *= 2) {
    // Sector 6 moves with the size tried: 3072 bytes in for 512-byte sectors, 24576 for 4096. The
    // 0xAA55 mark stays at byte 510.
    const std::optional<std::string> bs = ReadBytes(image, offset + 6 * sectorBytes, sectorBytes);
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
    copies->push_back(OneRange(offset, *bs, u"boot sector unreadable; read through the backup boot sector (sector 6)"));
  }
}

// NTFS: the backup boot sector is the volume's last sector, right after the sectors its
// own count gives.
void NtfsCopy(const ImageBytes& image, uint64_t offset, uint64_t length, std::vector<BootCopy>* copies,
              std::vector<std::u16string>* refused) {
  for (uint64_t sectorBytes = 512; sectorBytes <= 4096; sectorBytes *= 2) {
    if (length < 2 * sectorBytes) break;
    // The division drops a part sector at the end. For 1048576 bytes in 512-byte sectors the copy
    // is sought in sector 2047, 1048064 bytes in, and its own count must be 2047. A length that
    // runs past the volume's end misses the copy.
    const uint64_t at = offset + (length / sectorBytes - 1) * sectorBytes;
    const std::optional<std::string> bs = ReadBytes(image, at, sectorBytes);
    if (!bs || Le16(*bs, 510) != 0xAA55 || bs->compare(3, 8, "NTFS    ") != 0) continue;
    const uint64_t total = Le64(*bs, 0x28), clusterSectors = static_cast<uint8_t>((*bs)[0x0D]);
    std::u16string wrong;
    // The cluster size is tested before the $MFT place, because that last test divides by it.
    if (Le16(*bs, 0x0B) != sectorBytes) wrong = u"gives sectors of " + Num(Le16(*bs, 0x0B)) + u" bytes";
    else if (total != (at - offset) / sectorBytes)
      wrong = u"gives " + Num(total) + u" sectors, not the " + Num((at - offset) / sectorBytes) + u" before it";
    else if (!IsPowerOfTwo(clusterSectors) || clusterSectors > 128) wrong = u"gives a cluster size that is no power of two";
    else if (Le64(*bs, 0x30) >= total / clusterSectors) wrong = u"places $MFT outside the volume";
    if (!wrong.empty()) {
      refused->push_back(u"the backup boot sector is refused: it " + wrong);
      continue;
    }
    copies->push_back(OneRange(offset, *bs, u"boot sector unreadable; read through the backup boot sector (the last sector)"));
  }
}

// exFAT: the backup boot region (sectors 12-23) whole, its checksum sector agreeing with
// the eleven before it.
void ExfatCopy(const ImageBytes& image, uint64_t offset, uint64_t length, std::vector<BootCopy>* copies,
               std::vector<std::u16string>* refused) {
  for (uint32_t shift = 9; shift <= 12; ++shift) {
    const uint64_t sectorBytes = 1ull << shift;
    const std::optional<std::string> region = ReadBytes(image, offset + 12 * sectorBytes, 12 * sectorBytes);
    if (!region || Le16(*region, 510) != 0xAA55 || region->compare(3, 8, "EXFAT   ") != 0) continue;
    uint32_t sum = 0;
    // The sum covers 11 sectors, 5632 bytes at 512 each, and is compared with the first four bytes
    // of the twelfth.
    for (uint64_t i = 0; i < 11 * sectorBytes; ++i) {
      if (i == 106 || i == 107 || i == 112) continue;  // volume flags and percent in use
      // Rotates the sum right by one bit, then adds the byte: 1 becomes 0x80000000 before the
      // addition. Without the cast, bytes above 0x7F would count as negative where char is signed.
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
    copies->push_back(OneRange(offset, *region, u"boot region unreadable; read through the backup boot region (sector 12)"));
  }
}

}  // namespace

std::vector<BootCopy> FindBootCopies(const ImageBytes& image, uint64_t offset, uint64_t length,
                                     std::vector<std::u16string>* refused, bool ext) {
  std::vector<BootCopy> copies;
  const uint64_t imageSize = image.size;
  if (offset >= imageSize) return copies;
  // An unknown length (0) or one past the image's end becomes what is left: offset 600 and length
  // 500 in 1000 bytes give 400. The return above keeps the subtraction from wrapping.
  if (length == 0 || offset + length > imageSize) length = imageSize - offset;
  Fat32Copy(image, offset, length, &copies, refused);
  NtfsCopy(image, offset, length, &copies, refused);
  ExfatCopy(image, offset, length, &copies, refused);
  if (std::optional<BootCopy> mirrored = MftMirrorRepair(image, offset, length, refused)) copies.push_back(std::move(*mirrored));
  if (ext) ExtSuperblockCopies(image, offset, length, &copies, refused);
  return copies;
}

}  // namespace salvor::engine
