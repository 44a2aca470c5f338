#include "exfat_entries.h"

#include <array>
#include <cstdint>
#include <string_view>

#include "shared/byte_order.h"

namespace salvor::tsk {
namespace {

constexpr std::array<std::string_view, 5> kMadeUpNames = {"$ALLOC_BITMAP", "$UPCASE_TABLE", "$VOLUME_GUID", "$TEX_FAT",
                                                          "$ACT"};
// A file's entry set starts with this type (in use, or with the in-use bit cleared).
constexpr uint8_t kFileEntry = 0x85;
constexpr uint8_t kInUseBit = 0x80;
// libtsk numbers exFAT's entries from this address, 32 bytes each, from the cluster heap on.
constexpr TSK_INUM_T kFirstEntryAddress = 3;
constexpr uint32_t kEntryBytes = 32;

using engine::Le32;

// The type byte of the directory entry at libtsk's address, or nothing when it cannot be read.
bool EntryType(TSK_FS_INFO* fs, TSK_INUM_T address, uint8_t* type) {
  std::array<uint8_t, 512> boot{};
  if (tsk_fs_read(fs, 0, reinterpret_cast<char*>(boot.data()), boot.size()) != static_cast<ssize_t>(boot.size()))
    return false;
  const unsigned shift = boot[108];  // bytes per sector, as a power of two
  if (shift < 9 || shift > 12 || address < kFirstEntryAddress) return false;
  const uint64_t sectorBytes = uint64_t{1} << shift;
  const uint64_t perSector = sectorBytes / kEntryBytes;
  const uint64_t index = address - kFirstEntryAddress;
  const uint64_t offset = (index / perSector + Le32(boot.data() + 88)) * sectorBytes + index % perSector * kEntryBytes;
  char byte = 0;
  if (tsk_fs_read(fs, static_cast<TSK_OFF_T>(offset), &byte, 1) != 1) return false;
  *type = static_cast<uint8_t>(byte);
  return true;
}

}  // namespace

bool IsExfatMetadataEntry(TSK_FS_INFO* fs, const TSK_FS_NAME* name) {
  if (fs->ftype != TSK_FS_TYPE_EXFAT || name == nullptr || name->name == nullptr) return false;
  bool madeUp = false;
  for (const std::string_view n : kMadeUpNames) madeUp = madeUp || n == name->name;
  if (!madeUp) return false;
  uint8_t type = 0;
  // An entry that cannot be read again is taken at libtsk's word.
  const bool file = EntryType(fs, name->meta_addr, &type) && (type | kInUseBit) == kFileEntry;
  tsk_error_reset();
  return !file;
}

}  // namespace salvor::tsk
