/*
 * Holds open libtsk files by file system offset and meta address, each owned by the map until it
 * is closed here or handed to a caller.
 */
#include "walked_files.h"

namespace salvor::tsk {

void WalkedFiles::Keep(uint64_t fsOffset, TSK_FS_FILE* file) {
  if (file == nullptr) return;
  // A failed emplace leaves the earlier handle in place; only the new one is closed.
  if (file->meta == nullptr || files_.size() >= capacity_ ||
      !files_.emplace(Key{fsOffset, file->meta->addr}, file).second) {
    tsk_fs_file_close(file);
  }
}

TSK_FS_FILE* WalkedFiles::Take(uint64_t fsOffset, TSK_INUM_T metaAddress) {
  auto it = files_.find(Key{fsOffset, metaAddress});
  if (it == files_.end()) return nullptr;
  TSK_FS_FILE* file = it->second;
  files_.erase(it);
  return file;
}

void WalkedFiles::Clear() {
  for (auto& entry : files_) tsk_fs_file_close(entry.second);
  files_.clear();
}

}  // namespace salvor::tsk
