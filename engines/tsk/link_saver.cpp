#include "link_saver.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include "problem_sink.h"
#include "size_limits.h"

namespace salvor::tsk {

std::optional<std::string> LinkTarget(TSK_FS_INFO* fs, TSK_FS_FILE* link, std::u16string& reason) {
  std::string target;
  if (link->meta->link != nullptr) {
    // libtsk reads fast and slow ext links alike into the meta data.
    target.assign(link->meta->link, strnlen(link->meta->link, PATH_MAX));
  } else {
    const uint64_t size = std::min<uint64_t>(HoldableSize(fs, link->meta->size), PATH_MAX);
    std::vector<char> buffer(size + 1);
    const ssize_t got = size == 0 ? 0 : tsk_fs_file_read(link, 0, buffer.data(), size, TSK_FS_FILE_READ_FLAG_NONE);
    if (got < 0) {
      reason = TakeLibtskError(u"libtsk read nothing");
      return std::nullopt;
    }
    target.assign(buffer.data(), strnlen(buffer.data(), static_cast<size_t>(got)));
  }
  if (target.empty()) {
    reason = u"the link's target is empty";
    return std::nullopt;
  }
  return target;
}

// EPERM: the kernel's FAT; ENOSYS: a FUSE file system without links (fusefat).
bool OutputRefusesLinks(int error) { return error == EPERM || error == EOPNOTSUPP || error == ENOSYS; }

}  // namespace salvor::tsk
