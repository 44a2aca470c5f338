/*
 * Bounds sizes read from an image by the byte count of their file system: a file's size is cut
 * down, a folder's is refused with a reason.
 */
#include "size_limits.h"

#include "platform/utf8.h"

namespace salvor::tsk {

uint64_t FileSystemBytes(const TSK_FS_INFO* fs) {
  return static_cast<uint64_t>(fs->block_count) * fs->block_size;
}

uint64_t HoldableSize(const TSK_FS_INFO* fs, TSK_OFF_T size) {
  if (size <= 0) return 0;
  const uint64_t bytes = static_cast<uint64_t>(size);
  const uint64_t fsBytes = FileSystemBytes(fs);
  // A file system of unknown size (0) sets no bound; in one of 1000 bytes a size of 5000 becomes
  // 1000.
  return fsBytes != 0 && bytes > fsBytes ? fsBytes : bytes;
}

std::optional<std::u16string> FolderSizeRefusal(const TSK_FS_INFO* fs, const TSK_FS_META* meta) {
  const uint64_t fsBytes = FileSystemBytes(fs);
  if (meta->size < 0) return u"the folder's size is negative (" + Utf8ToUtf16(std::to_string(meta->size)) + u")";
  // Negative sizes have returned above; cast to unsigned they would look huge.
  if (fsBytes != 0 && static_cast<uint64_t>(meta->size) > fsBytes) {
    return u"the folder's size of " + Utf8ToUtf16(std::to_string(meta->size)) +
           u" bytes is more than its file system holds (" + Utf8ToUtf16(std::to_string(fsBytes)) + u" bytes)";
  }
  return std::nullopt;
}

}  // namespace salvor::tsk
