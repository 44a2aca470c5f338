// Folders on a descriptor opened with O_PATH: files made with openat, removed with unlinkat.
#include "platform/folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>

#include "platform/escaped_names.h"
#include "platform/fault_injection.h"
#include "platform/posix/native_path.h"
#include "platform/utf8.h"

namespace salvor::os {
namespace {

std::string NativeName(std::u16string_view name) { return Utf16ToUtf8(UnescapeComponent(name)); }

}  // namespace

void Folder::Close() {
  if (handle_ != kClosed) ::close(static_cast<int>(handle_));
  handle_ = kClosed;
}

Result<Folder> Folder::Open(std::u16string_view path) {
  std::string native = posix::NativePath(path);
  // "dir/" would make the system follow a link named dir after all.
  while (native.size() > 1 && native.back() == '/') native.pop_back();
  // O_PATH: a folder the user may write but not list is still one to save into.
  const int fd = ::open(native.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    FsError error = LastFsError();
    if (error.systemCode == ELOOP || error.systemCode == ENOTDIR) error.kind = FsErrorKind::InTheWay;
    return error;
  }
  Folder folder;
  folder.handle_ = fd;
  return folder;
}

Result<File> Folder::CreateNewFile(std::u16string_view name) {
  if (std::optional<FsError> fault = InjectedFault(FileCall::Open)) return *std::move(fault);
  const std::string native = NativeName(name);
  int fd;
  do {
    fd = ::openat(static_cast<int>(handle_), native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return LastFsError();
  return File(fd);
}

Result<> Folder::RemoveFile(std::u16string_view name) {
  if (std::optional<FsError> fault = InjectedFault(FileCall::Remove)) return *std::move(fault);
  if (::unlinkat(static_cast<int>(handle_), NativeName(name).c_str(), 0) != 0) return LastFsError();
  return {};
}

}  // namespace salvor::os
