/*
 * Searches an ext file system for backup superblocks and group descriptors and turns those that
 * pass into copies to lay over the damaged primary ones. Both entry points go through EachBackup,
 * which tries a range of block sizes and likely groups, parses what carries the ext magic into a
 * Superblock and has WrongFields compare its fields with the place it was read from. DescriptorsOf
 * then reads a group's table and FirstBadDescriptor judges it. One entry point collects each
 * superblock that passes, the other stops at the first sound descriptor table of the same layout.
 */
#include "shared/ext_backups.h"

#include <algorithm>
#include <set>

#include "shared/ext_checksums.h"
#include "shared/image_bytes.h"
#include "platform/utf8.h"

namespace salvor::engine {
namespace {

constexpr uint32_t kCompatSparseSuper2 = 0x200;
constexpr uint32_t kIncompatMetaBg = 0x10, kIncompat64Bit = 0x80, kIncompatCsumSeed = 0x2000;
constexpr uint32_t kRoCompatSparseSuper = 0x1, kRoCompatGdtCsum = 0x10, kRoCompatMetadataCsum = 0x400;
// Larger descriptor tables than this are no file system's a recovery meets.
constexpr uint64_t kMostDescriptorBytes = 64 << 20;

std::u16string Num(uint64_t n) { return Utf8ToUtf16(std::to_string(n)); }

// What a superblock says of the layout.
struct Superblock {
  std::string bytes;
  uint32_t logBlock = 0;
  uint64_t blockBytes = 0, perGroup = 0, firstData = 0, blocks = 0, inodes = 0, inodesPerGroup = 0, groups = 0;
  uint64_t inodeBytes = 128, descBytes = 32;
  uint32_t compat = 0, incompat = 0, roCompat = 0;

  // The fields are read without a length test, so `b` must be the whole 1024-byte superblock.
  explicit Superblock(std::string b) : bytes(std::move(b)) {
    logBlock = Le32(bytes, 0x18);
    // Block sizes above 64 KiB become 0, which DescriptorsOf refuses; the test also keeps a wild
    // value from the shift.
    blockBytes = logBlock <= 6 ? 1024ull << logBlock : 0;
    perGroup = Le32(bytes, 0x20);
    firstData = Le32(bytes, 0x14);
    compat = Le32(bytes, 0x5C);
    incompat = Le32(bytes, 0x60);
    roCompat = Le32(bytes, 0x64);
    blocks = Le32(bytes, 0x04) | (incompat & kIncompat64Bit ? static_cast<uint64_t>(Le32(bytes, 0x150)) << 32 : 0);
    inodes = Le32(bytes, 0x00);
    inodesPerGroup = Le32(bytes, 0x28);
    // Rounds up, as the last group may be short: with 8192 blocks per group and first block 1,
    // 8193 blocks make one group and 8194 make two.
    groups = perGroup != 0 && blocks > firstData ? (blocks - firstData - 1) / perGroup + 1 : 0;
    if (Le32(bytes, 0x4C) >= 1 && Le16(bytes, 0x58) >= 128) inodeBytes = Le16(bytes, 0x58);
    if (incompat & kIncompat64Bit) descBytes = std::max<uint64_t>(32, Le16(bytes, 0xFE));
  }
  bool MetadataCsum() const { return roCompat & kRoCompatMetadataCsum; }
  bool DescriptorsChecked() const { return MetadataCsum() || (roCompat & kRoCompatGdtCsum); }
  uint32_t ChecksumSeed() const {
    if (incompat & kIncompatCsumSeed) return Le32(bytes, 0x270);
    // Without a stored seed, the checksum of the 16-byte UUID serves; a stored one lets the UUID
    // change without rewriting each checksum.
    return Crc32cUpdate(0xFFFFFFFF, bytes.data() + 0x68, 16);
  }
  // Where group `g`'s superblock lies, in bytes from the file system's start.
  uint64_t SuperblockAt(uint64_t g) const { return g == 0 ? 1024 : (g * perGroup + firstData) * blockBytes; }
  // The table starts in the block after the superblock's: block 2 for group 0 with 1 KiB blocks,
  // block 1 with larger ones.
  uint64_t DescriptorsAt(uint64_t g) const { return (g * perGroup + firstData + 1) * blockBytes; }
};

// 1 passes for each base, as its zeroth power; 0 passes for none.
bool IsPowerOf(uint64_t n, uint64_t base) {
  while (n > 1 && n % base == 0) n /= base;
  return n == 1;
}

// Whether group `g` keeps a backup as the superblock's own features say.
bool KeepsBackup(const Superblock& sb, uint64_t g) {
  if (sb.compat & kCompatSparseSuper2) return g == Le32(sb.bytes, 0x24C) || g == Le32(sb.bytes, 0x250);
  if (!(sb.roCompat & kRoCompatSparseSuper)) return true;
  return g == 1 || IsPowerOf(g, 3) || IsPowerOf(g, 5) || IsPowerOf(g, 7);
}

// Why the superblock found in group `group`, with blocks of 1024 << `log` bytes, cannot
// be the copy it looks like; empty when it can.
std::u16string WrongFields(const Superblock& sb, uint64_t group, uint32_t log, uint64_t length) {
  // One block of bitmap covers a group, so a group has eight blocks per bitmap byte: 4096-byte
  // blocks give 32768. The values expected here follow from `log` alone and match those EachBackup
  // used to find the copy.
  const uint64_t blockBytes = 1024ull << log, perGroup = 8 * blockBytes, firstData = blockBytes == 1024 ? 1 : 0;
  if (Le16(sb.bytes, 0x5A) != group) return u"names group " + Num(Le16(sb.bytes, 0x5A));
  if (sb.logBlock != log) return u"gives blocks of " + Num(1024ull << (sb.logBlock & 31)) + u" bytes";
  if (sb.perGroup != perGroup) return u"gives " + Num(sb.perGroup) + u" blocks per group";
  if (sb.firstData != firstData) return u"gives its first data block as " + Num(sb.firstData);
  if (sb.groups <= group) return u"gives " + Num(sb.blocks) + u" blocks, too few for group " + Num(group);
  if (sb.blocks > length / blockBytes) return u"gives more blocks than its place holds";
  if (sb.inodesPerGroup == 0 || sb.inodes != sb.inodesPerGroup * sb.groups)
    return u"gives " + Num(sb.inodes) + u" inodes, not " + Num(sb.inodesPerGroup) + u" in each of " + Num(sb.groups) +
           u" groups";
  if (!KeepsBackup(sb, group)) {
    if (sb.compat & kCompatSparseSuper2)
      return u"lies in a group its backup list does not name (groups " + Num(Le32(sb.bytes, 0x24C)) + u" and " +
             Num(Le32(sb.bytes, 0x250)) + u")";
    return u"lies in a group its layout keeps no backup in";
  }
  // The checksum fills the last four bytes, so only the 0x3FC bytes before it are summed.
  if (sb.MetadataCsum() && Crc32cUpdate(0xFFFFFFFF, sb.bytes.data(), 0x3FC) != Le32(sb.bytes, 0x3FC))
    return u"fails its checksum";
  return {};
}

// The groups a backup may lie in, for blocks of 1024 << `log` bytes in a place of
// `length` bytes: the sparse layout's, and the last group (sparse_super2's second).
std::vector<uint64_t> BackupGroups(uint32_t log, uint64_t length) {
  std::set<uint64_t> groups = {1, 3, 5, 7, 9, 25, 27, 49, 81, 125, 243, 343};
  const uint64_t blockBytes = 1024ull << log, perGroup = 8 * blockBytes, firstData = blockBytes == 1024 ? 1 : 0;
  const uint64_t placeBlocks = length / blockBytes;
  // The last group is worked out as if the file system filled its place: 100000 blocks of 4 KiB
  // give 99999 / 32768 = 3. The set drops it when it is already listed.
  if (placeBlocks > firstData + perGroup) groups.insert((placeBlocks - firstData - 1) / perGroup);
  return {groups.begin(), groups.end()};
}

uint64_t DescriptorBlock(const std::string& d, size_t at, const Superblock& sb, size_t lo, size_t hi) {
  // Only descriptors of 64 bytes or more have the high halves; in 32-byte ones `hi` would reach
  // into the next group's entry.
  return Le32(d, at + lo) | (sb.descBytes >= 64 ? static_cast<uint64_t>(Le32(d, at + hi)) << 32 : 0);
}

// The first group whose descriptor does not hold (its checksum where there is one, its
// bitmaps and inode table inside the file system), or nothing when all hold.
std::optional<uint64_t> FirstBadDescriptor(const Superblock& sb, const std::string& table) {
  const uint64_t tableBlocks = (sb.inodesPerGroup * sb.inodeBytes + sb.blockBytes - 1) / sb.blockBytes;
  const uint32_t seed = sb.MetadataCsum() ? sb.ChecksumSeed() : 0;
  // A table too short for its groups is reported as group 0 being bad. Callers test whether the
  // result has a value, not the value itself.
  if (table.size() / sb.descBytes < sb.groups) return 0;
  for (uint64_t g = 0; g < sb.groups; ++g) {
    const size_t at = g * sb.descBytes;
    const uint64_t blockBitmap = DescriptorBlock(table, at, sb, 0x00, 0x20);
    const uint64_t inodeBitmap = DescriptorBlock(table, at, sb, 0x04, 0x24);
    const uint64_t inodeTable = DescriptorBlock(table, at, sb, 0x08, 0x28);
    // Subtracting from sb.blocks, after b is known to be below it, avoids the overflow that b + n
    // could have.
    auto inside = [&](uint64_t b, uint64_t n) { return b >= sb.firstData && b < sb.blocks && n <= sb.blocks - b; };
    if (!inside(blockBitmap, 1) || !inside(inodeBitmap, 1) || !inside(inodeTable, tableBlocks)) return g;
    if (!sb.DescriptorsChecked()) continue;
    const uint32_t group = static_cast<uint32_t>(g);
    // The group number goes into the sum ahead of the descriptor, in little-endian order, so a
    // good descriptor in the wrong group's slot fails.
    const uint8_t le[4] = {static_cast<uint8_t>(group), static_cast<uint8_t>(group >> 8),
                           static_cast<uint8_t>(group >> 16), static_cast<uint8_t>(group >> 24)};
    const uint8_t zero[2] = {0, 0};
    const char* d = table.data() + at;
    uint16_t sum = 0;
    if (sb.MetadataCsum()) {
      uint32_t crc = Crc32cUpdate(seed, le, 4);
      crc = Crc32cUpdate(crc, d, 0x1E);
      // The checksum field at 0x1E counts as two zero bytes here, whereas the crc16 below leaves
      // it out.
      crc = Crc32cUpdate(crc, zero, 2);
      crc = Crc32cUpdate(crc, d + 0x20, sb.descBytes - 0x20);
      sum = static_cast<uint16_t>(crc & 0xFFFF);
    } else {
      sum = Crc16Update(0xFFFF, sb.bytes.data() + 0x68, 16);
      sum = Crc16Update(sum, le, 4);
      sum = Crc16Update(sum, d, 0x1E);
      if (sb.descBytes > 0x20) sum = Crc16Update(sum, d + 0x20, sb.descBytes - 0x20);
    }
    if (sum != Le16(table, at + 0x1E)) return g;
  }
  return std::nullopt;
}

// The descriptor table kept after group `g`'s superblock.
std::optional<std::string> DescriptorsOf(const ImageBytes& image, uint64_t offset, const Superblock& sb, uint64_t g) {
  // The size limit is tested by division before the product is formed; descBytes is at least 32,
  // so it cannot be zero. With meta_bg the descriptors are spread over the groups and there is no
  // single table to read.
  if (sb.groups == 0 || sb.blockBytes == 0 || sb.groups > kMostDescriptorBytes / sb.descBytes ||
      (sb.incompat & kIncompatMetaBg))
    return std::nullopt;
  const uint64_t bytes = sb.groups * sb.descBytes;
  return ReadBytes(image, offset + sb.DescriptorsAt(g), bytes);
}

// The inodes of each group whose descriptors the copy gives otherwise than the primary:
// without a checksum nothing confirms them.
std::vector<std::pair<uint64_t, uint64_t>> ChangedGroups(const Superblock& sb, const std::optional<std::string>& primary,
                                                         const std::string& copy) {
  std::vector<std::pair<uint64_t, uint64_t>> inodes;
  if (sb.DescriptorsChecked() || copy.size() / sb.descBytes < sb.groups) return inodes;
  for (uint64_t g = 0; g < sb.groups; ++g) {
    const size_t at = g * sb.descBytes;
    if (primary && primary->size() == copy.size() && primary->compare(at, sb.descBytes, copy, at, sb.descBytes) == 0)
      continue;
    // Inode numbers start at 1: with 8192 per group, group 1 covers 8193 to 16384.
    inodes.emplace_back(g * sb.inodesPerGroup + 1, (g + 1) * sb.inodesPerGroup);
  }
  return inodes;
}

// A backup superblock found and checked: the groups where one may lie, every block size.
template <typename Found>
void EachBackup(const ImageBytes& image, uint64_t offset, uint64_t length, std::vector<std::u16string>* refused,
                const Found& found) {
  // Small blocks come first, then groups in rising order, which fixes the order of the copies and
  // which one wins when `found` stops the search.
  for (uint32_t log = 0; log <= 6; ++log) {
    for (uint64_t group : BackupGroups(log, length)) {
      const uint64_t blockBytes = 1024ull << log, firstData = blockBytes == 1024 ? 1 : 0;
      // With 1 KiB blocks group 1 lies at (8192 + 1) * 1024 = 8389632; with 4 KiB blocks at 32768
      // * 4096 = 134217728.
      const uint64_t at = (group * 8 * blockBytes + firstData) * blockBytes;
      if (at + 1024 > length) continue;
      const std::optional<std::string> bytes = ReadBytes(image, offset + at, 1024);
      // Without the magic there is no copy here at all, so nothing is refused; a reason is given
      // only past this point.
      if (!bytes || Le16(*bytes, 0x38) != 0xEF53) continue;
      const Superblock sb(*bytes);
      const std::u16string wrong = WrongFields(sb, group, log, length);
      if (!wrong.empty()) {
        if (refused != nullptr) refused->push_back(u"the copy in group " + Num(group) + u" is refused: it " + wrong);
        continue;
      }
      if (found(sb, group)) return;
    }
  }
}

std::u16string UncheckedWords(uint64_t group) {
  return u"its inode was found through the group descriptors of the copy in group " + Num(group) +
         u", which no checksum confirms";
}

}  // namespace

void ExtSuperblockCopies(const ImageBytes& image, uint64_t offset, uint64_t length, std::vector<BootCopy>* copies,
                         std::vector<std::u16string>* refused) {
  EachBackup(image, offset, length, refused, [&](const Superblock& sb, uint64_t group) {
    const std::u16string which = u"the copy in group " + Num(group);
    BootCopy copy;
    copy.at = offset + 1024;
    copy.bytes = sb.bytes;
    copy.told = u"primary superblock unreadable; read through " + which;
    // The layout comes from the backup, since the primary superblock cannot supply it. The copy is
    // still offered when neither descriptor table is sound; it then brings the superblock alone.
    const std::optional<std::string> primary = DescriptorsOf(image, offset, sb, 0);
    if (!primary || FirstBadDescriptor(sb, *primary)) {
      // The start of the file system is gone with its descriptors: the group's own are laid too.
      if (const std::optional<std::string> backup = DescriptorsOf(image, offset, sb, group);
          backup && !FirstBadDescriptor(sb, *backup)) {
        copy.more.push_back({offset + sb.DescriptorsAt(0), *backup});
        copy.told = u"primary superblock and group descriptors unreadable; read through " + which;
        copy.uncheckedMeta = ChangedGroups(sb, primary, *backup);
        copy.uncheckedTold = UncheckedWords(group);
      }
    }
    copies->push_back(std::move(copy));
    // Returning false keeps the search going, so `copies` receives each one that passes.
    return false;
  });
}

std::optional<BootCopy> ExtDescriptorCopy(const ImageBytes& image, uint64_t offset, uint64_t length) {
  const std::optional<std::string> bytes = ReadBytes(image, offset + 1024, 1024);
  if (!bytes || Le16(*bytes, 0x38) != 0xEF53) return std::nullopt;
  const Superblock primarySb(*bytes);
  const std::optional<std::string> primary = DescriptorsOf(image, offset, primarySb, 0);
  if (!primary) return std::nullopt;
  // A value, even 0, means damage; when the table holds there is nothing to repair.
  const std::optional<uint64_t> bad = FirstBadDescriptor(primarySb, *primary);
  if (!bad) return std::nullopt;
  std::optional<BootCopy> taken;
  EachBackup(image, offset, length, nullptr, [&](const Superblock& sb, uint64_t group) {
    // Only a backup of this very layout: the primary superblock holds.
    if (sb.groups != primarySb.groups || sb.descBytes != primarySb.descBytes || sb.blocks != primarySb.blocks) return false;
    const std::optional<std::string> backup = DescriptorsOf(image, offset, sb, group);
    if (!backup || FirstBadDescriptor(sb, *backup)) return false;
    BootCopy copy;
    copy.at = offset + primarySb.DescriptorsAt(0);
    copy.bytes = *backup;
    copy.told = u"group descriptors unreadable (group " + Num(*bad) + u"'s does not hold); read through the copy in group " +
                Num(group);
    copy.uncheckedMeta = ChangedGroups(sb, primary, *backup);
    copy.uncheckedTold = UncheckedWords(group);
    taken = std::move(copy);
    return true;
  });
  return taken;
}

}  // namespace salvor::engine
