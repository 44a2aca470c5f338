#include "platform/error.h"

#include <string.h>

#include <cerrno>

#include "platform/file_backend.h"
#include "platform/fs_result.h"
#include "platform/utf8.h"

namespace salvor::os {

uint32_t LastSystemError() { return static_cast<uint32_t>(errno); }

std::u16string SystemErrorMessage(uint32_t code) {
  char buffer[256] = {};
  // The GNU form returns the text, which may or may not be the buffer.
  const char* text = strerror_r(static_cast<int>(code), buffer, sizeof buffer);
  return text != nullptr ? Utf8ToUtf16(text) : std::u16string();
}

FsError FsErrorOf(uint32_t systemCode) {
  // A failure that set no code is still one.
  const int code = systemCode != 0 ? static_cast<int>(systemCode) : EIO;
  FsErrorKind kind = FsErrorKind::Other;
  switch (code) {
    case EEXIST: kind = FsErrorKind::Exists; break;
    case ENOENT: kind = FsErrorKind::NotFound; break;
    case EACCES:
    case EPERM: kind = FsErrorKind::AccessDenied; break;
    case EROFS: kind = FsErrorKind::ReadOnly; break;
    case ENOSPC:
    case EDQUOT: kind = FsErrorKind::NoSpace; break;
    case ENAMETOOLONG: kind = FsErrorKind::NameTooLong; break;
    case ENOTDIR: kind = FsErrorKind::NotADirectory; break;
    default: break;
  }
  return {kind, static_cast<uint32_t>(code), SystemErrorMessage(static_cast<uint32_t>(code))};
}

FsError LastFsError() { return FsErrorOf(static_cast<uint32_t>(errno)); }

uint32_t InjectedSystemCode(InjectedError error) {
  switch (error) {
    case InjectedError::NoSpace: return ENOSPC;
    case InjectedError::AccessDenied: return EACCES;
    case InjectedError::IoError: break;
  }
  return EIO;
}

// fusefat answers EPERM where the kernel's FAT driver says EINVAL; a folder the output
// really may not hold is refused under its safe spelling too.
bool IsNameRefusedError(uint32_t code) { return code == EINVAL || code == EILSEQ || code == EPERM; }

}  // namespace salvor::os
