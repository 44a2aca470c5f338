#include "unread_content.h"

#include <vector>

#include "failed_sectors.h"
#include "platform/utf8.h"

namespace salvor::tsk {

std::optional<engine::UnreadParts> UnreadContentOf(const engine::UnreadAreas* areas, TSK_FS_INFO* fs,
                                                   TSK_FS_FILE* file, uint32_t attributeType, uint16_t attributeId,
                                                   uint64_t size) {
  if (areas == nullptr) return std::nullopt;
  const TSK_FS_ATTR* attribute =
      attributeType == 0
          ? tsk_fs_file_attr_get(file)
          : tsk_fs_file_attr_get_type(file, static_cast<TSK_FS_ATTR_TYPE_ENUM>(attributeType), attributeId, 1);
  tsk_error_reset();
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
  const int count = tsk_fs_file_attr_getsize(folder);
  for (int i = 0; i < count; ++i) {
    const TSK_FS_ATTR* attribute = tsk_fs_file_attr_get_idx(folder, i);
    if (attribute == nullptr || attribute->size <= 0) continue;
    const std::vector<PlacedBytes> more = PlacesOf(fs, attribute, static_cast<uint64_t>(attribute->size));
    places.insert(places.end(), more.begin(), more.end());
  }
  tsk_error_reset();
  tsk_fs_file_close(folder);
  const std::optional<engine::UnreadParts> unread = engine::UnreadPartsOf(areas, places);
  if (!unread) return std::nullopt;
  return u"folder read in part: " + Utf8ToUtf16(std::to_string(unread->bytes)) +
         u" bytes of its entries lie where the image could not be read; entries may be missing";
}

}  // namespace salvor::tsk
