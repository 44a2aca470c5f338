/*
 * Finds where a file's bytes or its record lie in the image, holds that against the areas marked
 * unread, and words the result for the user. PlacesOf gives the stretches of an attribute,
 * RecordPlaces works out those of an MFT record or an inode from the file system's own numbers,
 * and either list goes to engine::UnreadPartsOf. Without a map, the three public functions return
 * nothing before they touch libtsk.
 */
#include "unread_content.h"

#include <tsk/fs/tsk_ext2fs.h>
#include <tsk/fs/tsk_ntfs.h>

#include <algorithm>
#include <vector>

#include "failed_sectors.h"
#include "platform/utf8.h"

namespace salvor::tsk {
namespace {

// ext2/3/4 numbers are little-endian.
uint32_t Le(const uint8_t (&b)[4]) { return b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24; }
uint16_t Le(const uint8_t (&b)[2]) { return static_cast<uint16_t>(b[0] | b[1] << 8); }

// The places of bytes [from, from + length) of a stretch laid out as `places`.
std::vector<PlacedBytes> Clipped(const std::vector<PlacedBytes>& places, uint64_t from, uint64_t length) {
  std::vector<PlacedBytes> clipped;
  for (const PlacedBytes& p : places) {
    // A record may straddle two runs. Bytes [1024, 2048) of a stretch with 1536 bytes at image
    // offset 5000 and the rest at 9000 give 512 bytes at 6024 and 512 at 9000, with offsets 0 and
    // 512 counted from `from`.
    const uint64_t begin = std::max(p.fileOffset, from), end = std::min(p.fileOffset + p.length, from + length);
    if (begin < end) clipped.push_back({begin - from, p.imageOffset + (begin - p.fileOffset), end - begin});
  }
  return clipped;
}

// Where the record of `meta` lies in the image: an NTFS MFT record within the MFT's runs,
// an ext2/3/4 inode within its group's inode table. None for other file systems, and
// where the file system's own numbers do not place it.
std::vector<PlacedBytes> RecordPlaces(TSK_FS_INFO* fs, TSK_INUM_T meta) {
  if (meta < fs->first_inum || meta > fs->last_inum) return {};
  if (TSK_FS_TYPE_ISNTFS(fs->ftype)) {
    const auto* ntfs = reinterpret_cast<const NTFS_INFO*>(fs);
    const uint64_t size = ntfs->mft_rsize_b;
    // The division keeps `meta * size + size` below from overflowing 64 bits, whatever record size
    // and number the image claims.
    if (ntfs->mft_data == nullptr || size == 0 || meta > (UINT64_MAX - size) / size) return {};
    return Clipped(PlacesOf(fs, ntfs->mft_data, meta * size + size), meta * size, size);
  }
  if (TSK_FS_TYPE_ISEXT(fs->ftype)) {
    const auto* ext = reinterpret_cast<const EXT2FS_INFO*>(fs);
    const uint32_t perGroup = Le(ext->fs->s_inodes_per_group);
    if (perGroup == 0 || meta == 0 || ext->inode_size == 0) return {};
    // Inode numbers start at 1: with 8192 inodes to a group, inode 8193 is index 0 of group 1.
    const uint64_t group = (meta - 1) / perGroup, index = (meta - 1) % perGroup;
    const bool wide = (Le(ext->fs->s_feature_incompat) & EXT2FS_FEATURE_INCOMPAT_64BIT) != 0;
    // The distance from one group descriptor to the next: fixed without the 64-bit feature, else
    // told by the superblock and so held to plausible bounds before it is used.
    const uint64_t descriptor = wide ? Le(ext->fs->s_desc_size) : sizeof(ext2fs_gd);
    if (descriptor < sizeof(ext2fs_gd) || descriptor > sizeof(ext4fs_gd) * 2 || group >= ext->groups_count) return {};
    ext4fs_gd gd{};
    // Only the part of the descriptor that is really there is read; a short one has no high half
    // of the table's address, and the bytes after it belong to the next group.
    const size_t want = wide && descriptor >= sizeof(ext4fs_gd) ? sizeof(ext4fs_gd) : sizeof(ext2fs_gd);
    const TSK_OFF_T at = ext->groups_offset + static_cast<TSK_OFF_T>(group * descriptor);
    if (tsk_fs_read(fs, at, reinterpret_cast<char*>(&gd), want) != static_cast<ssize_t>(want)) {
      tsk_error_reset();
      return {};
    }
    uint64_t table = Le(gd.bg_inode_table_lo);
    if (want == sizeof(ext4fs_gd)) table |= static_cast<uint64_t>(Le(gd.bg_inode_table_hi)) << 32;
    if (table == 0 || table > fs->last_block) return {};
    // An inode table is contiguous, so one stretch is enough: block 100 of 4096 bytes and index 3
    // of 256-byte inodes place the record 409600 + 768 = 410368 bytes into the file system.
    return {{0, fs->offset + table * fs->block_size + index * ext->inode_size, ext->inode_size}};
  }
  return {};
}

}  // namespace

std::optional<engine::UnreadParts> UnreadContentOf(const engine::UnreadAreas* areas, TSK_FS_INFO* fs,
                                                   TSK_FS_FILE* file, uint32_t attributeType, uint16_t attributeId,
                                                   uint64_t size) {
  if (areas == nullptr) return std::nullopt;
  const TSK_FS_ATTR* attribute = SavedAttribute(file, attributeType, attributeId);
  if (attribute == nullptr) return std::nullopt;
  return engine::UnreadPartsOf(areas, PlacesOf(fs, attribute, size));
}

std::optional<std::u16string> UnreadFolderReason(const engine::UnreadAreas* areas, TSK_FS_INFO* fs, TSK_INUM_T meta) {
  if (areas == nullptr) return std::nullopt;
  TSK_FS_FILE* folder = tsk_fs_file_open_meta(fs, nullptr, meta);
  if (folder == nullptr) {
    tsk_error_reset();
    return std::nullopt;
  }
  // Every stored attribute of a folder holds its entries or their index (an NTFS folder's
  // index allocation, an ext4 folder's blocks).
  std::vector<PlacedBytes> places;
  // The record is judged apart from the entries and takes precedence below: the attributes are
  // found through it, so when it is unread a count of their unread bytes would mean little.
  const std::optional<engine::UnreadParts> record = engine::UnreadPartsOf(areas, RecordPlaces(fs, meta));
  const int count = tsk_fs_file_attr_getsize(folder);
  for (int i = 0; i < count; ++i) {
    const TSK_FS_ATTR* attribute = tsk_fs_file_attr_get_idx(folder, i);
    // A negative size would become a huge one in the cast below.
    if (attribute == nullptr || attribute->size <= 0) continue;
    const std::vector<PlacedBytes> more = PlacesOf(fs, attribute, static_cast<uint64_t>(attribute->size));
    places.insert(places.end(), more.begin(), more.end());
  }
  tsk_error_reset();
  tsk_fs_file_close(folder);
  const std::optional<engine::UnreadParts> unread = engine::UnreadPartsOf(areas, places);
  if (record) return u"folder read in part: its record lies where the image could not be read; entries may be missing";
  if (!unread) return std::nullopt;
  return u"folder read in part: " + Utf8ToUtf16(std::to_string(unread->bytes)) +
         u" bytes of its entries lie where the image could not be read; entries may be missing";
}

}  // namespace salvor::tsk

namespace salvor::tsk {

// Works from the address alone, without loading the file, so it can also explain a record that
// libtsk fails to load. The words are a fragment, which ReadFolder puts after "not listed: " or
// continues with what may be wrong.
std::optional<std::u16string> UnreadRecordReason(const engine::UnreadAreas* areas, TSK_FS_INFO* fs, TSK_INUM_T meta) {
  if (areas == nullptr || !engine::UnreadPartsOf(areas, RecordPlaces(fs, meta))) return std::nullopt;
  return u"its record lies where the image could not be read";
}

}  // namespace salvor::tsk
