// The result of a file-system call that can fail: a portable kind of error, for callers
// that decide by it, and the system's own code and words, for the user.
#pragma once
#include <cstdint>
#include <string>

namespace salvor::os {

enum class FsErrorKind {
  None,
  Exists,        // something of that name is there already
  InTheWay,      // a file or a link stands where a directory should be
  NotFound,      // a part of the path is missing
  AccessDenied,  // EACCES, EPERM; ERROR_ACCESS_DENIED
  ReadOnly,      // EROFS; ERROR_WRITE_PROTECT
  NoSpace,       // ENOSPC, EDQUOT; ERROR_DISK_FULL, ERROR_DISK_QUOTA_EXCEEDED
  NameTooLong,   // ENAMETOOLONG; ERROR_FILENAME_EXCED_RANGE
  NotADirectory, // a part of the path is not a directory
  Other,         // EINVAL, EILSEQ, ELOOP …
};

struct [[nodiscard]] FsResult {
  FsErrorKind error = FsErrorKind::None;
  uint32_t systemCode = 0;
  std::u16string systemText;  // the system's words, e.g. "Permission denied"

  bool ok() const { return error == FsErrorKind::None; }
  explicit operator bool() const { return ok(); }
};

// The result of the call that just failed on this thread (errno; GetLastError).
FsResult LastFsError();

}  // namespace salvor::os
