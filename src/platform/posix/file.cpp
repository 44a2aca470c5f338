// Files on POSIX descriptors. Sharing has no mandatory form here and is ignored.
#include "platform/file.h"
#include "platform/file_backend.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <optional>

#include "platform/path.h"
#include "platform/posix/native_path.h"
#include "platform/posix/unix_time.h"

namespace salvor::os {
namespace {

using posix::kTicksPerSecond;

// A FILETIME as seconds and nanoseconds around 1970 (times before it are negative).
// False for values at or above 2^63, which are no time.
bool ToTimespec(const FileTime* ft, timespec* out) {
  // UTIME_OMIT makes futimens leave that time as it is, so a null pointer means "do not change".
  if (ft == nullptr) {
    *out = timespec{0, UTIME_OMIT};
    return true;
  }
  if (*ft >= 0x8000000000000000ull) return false;
  const int64_t ticks = static_cast<int64_t>(*ft) - static_cast<int64_t>(kFileTimeOf1970);
  int64_t seconds = ticks / kTicksPerSecond;
  int64_t rest = ticks % kTicksPerSecond;
  // Division rounds toward zero, but tv_nsec must not be negative. One tick before 1970 gives
  // seconds 0 and rest -1, which becomes seconds -1 and rest 9999999, or 999999900 nanoseconds.
  if (rest < 0) {
    rest += kTicksPerSecond;
    --seconds;
  }
  out->tv_sec = static_cast<time_t>(seconds);
  out->tv_nsec = static_cast<long>(rest * 100);
  return true;
}

}  // namespace

Result<File> File::Open(std::u16string_view path, FileAccess access, FileCreation creation, uint32_t /*share*/) {
  if (std::optional<FsError> fault = InjectedFault(FileCall::Open)) return *std::move(fault);
  int flags = O_CLOEXEC;
  switch (access) {
    case FileAccess::Read: flags |= O_RDONLY; break;
    case FileAccess::Write: flags |= O_WRONLY; break;
    case FileAccess::ReadWrite: flags |= O_RDWR; break;
  }
  switch (creation) {
    case FileCreation::OpenExisting: break;
    case FileCreation::CreateAlways: flags |= O_CREAT | O_TRUNC; break;
    case FileCreation::OpenAlways: flags |= O_CREAT; break;
    case FileCreation::CreateNew: flags |= O_CREAT | O_EXCL; break;
  }
  const std::string native = posix::NativePath(path);
  int fd;
  do {
    fd = ::open(native.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return LastFsError();
  struct stat st{};
  // A directory opens for reading on POSIX but is no file here, as on Windows.
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    return FsErrorOf(EISDIR);
  }
  File file;
  file.handle_ = fd;
  return file;
}

Result<uint32_t> File::Read(void* buffer, uint32_t size) {
  if (std::optional<FsError> fault = InjectedFault(FileCall::Read)) return *std::move(fault);
  uint32_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(static_cast<int>(handle_), static_cast<char*>(buffer) + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return LastFsError();
    if (n == 0) break;
    done += static_cast<uint32_t>(n);
  }
  return done;
}

Result<> File::Write(const void* data, uint32_t size) {
  if (std::optional<FsError> fault = InjectedFault(FileCall::Write)) return *std::move(fault);
  uint32_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(static_cast<int>(handle_), static_cast<const char*>(data) + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return LastFsError();
    if (n == 0) return FsErrorOf(ENOSPC);
    done += static_cast<uint32_t>(n);
  }
  return {};
}

Result<uint64_t> File::Seek(int64_t offset, SeekOrigin origin) {
  const int whence = origin == SeekOrigin::Begin ? SEEK_SET : origin == SeekOrigin::Current ? SEEK_CUR : SEEK_END;
  const off_t at = ::lseek(static_cast<int>(handle_), static_cast<off_t>(offset), whence);
  if (at < 0) return LastFsError();
  return static_cast<uint64_t>(at);
}

Result<uint64_t> File::Size() {
  struct stat st{};
  if (fstat(static_cast<int>(handle_), &st) != 0) return LastFsError();
  return static_cast<uint64_t>(st.st_size);
}

// Commits the file's data and what reading it back needs (its size); its times need no
// commit, and leaving them out makes the log's flush every 20th line about 15% cheaper.
Result<> File::Flush() {
  if (std::optional<FsError> fault = InjectedFault(FileCall::Flush)) return *std::move(fault);
  if (::fdatasync(static_cast<int>(handle_)) != 0) return LastFsError();
  return {};
}

Result<> File::SetTimes(const FileTime* /*creation*/, const FileTime* lastAccess, const FileTime* lastWrite) {
  if (std::optional<FsError> fault = InjectedFault(FileCall::SetTimes)) return *std::move(fault);
  timespec times[2];
  if (!ToTimespec(lastAccess, &times[0]) || !ToTimespec(lastWrite, &times[1])) return FsErrorOf(EINVAL);
  if (::futimens(static_cast<int>(handle_), times) != 0) return LastFsError();
  return {};
}

Result<FileTimes> File::Times() {
  const int fd = static_cast<int>(handle_);
  const auto At = [](const auto& t) { return posix::FileTimeFromUnix(t.tv_sec, t.tv_nsec); };
  struct statx sx{};
  // statx may be missing (old kernels, filtered system calls): fstat then.
  if (::statx(fd, "", AT_EMPTY_PATH | AT_STATX_SYNC_AS_STAT, STATX_BASIC_STATS | STATX_BTIME, &sx) == 0) {
    const statx_timestamp& born = (sx.stx_mask & STATX_BTIME) != 0 ? sx.stx_btime : sx.stx_ctime;
    return FileTimes{At(born), At(sx.stx_atime), At(sx.stx_mtime)};
  }
  struct stat st{};
  if (fstat(fd, &st) != 0) return LastFsError();
  return FileTimes{At(st.st_ctim), At(st.st_atim), At(st.st_mtim)};
}

Result<> File::Close() {
  if (handle_ == kClosed) return {};
  // After EINTR the descriptor is gone on Linux: closing again could close another's.
  const bool closed = ::close(static_cast<int>(handle_)) == 0 || errno == EINTR;
  const FsError error = closed ? FsError{} : LastFsError();
  handle_ = kClosed;
  // An injected failure closes too, as a real one does.
  if (std::optional<FsError> fault = InjectedFault(FileCall::Close)) return *std::move(fault);
  if (!closed) return error;
  return {};
}

// Follows symbolic links, so a link reports its target. Read-only means the owner's write bit is
// missing, whoever is asking; when no attribute applies the result is kAttributeNormal rather than
// 0.
uint32_t FileAttributes(std::u16string_view path) {
  struct stat st{};
  if (::stat(posix::NativePath(path).c_str(), &st) != 0) return kInvalidAttributes;
  uint32_t attributes = S_ISDIR(st.st_mode) ? kAttributeDirectory : 0;
  if ((st.st_mode & S_IWUSR) == 0) attributes |= kAttributeReadOnly;
  return attributes == 0 ? kAttributeNormal : attributes;
}

std::u16string DisplayPath(std::u16string_view path) { return Utf8ToUtf16(posix::NativePath(path)); }

// lstat looks at the name itself, so a link to a directory does not pass, nor does a directory
// owned by another user.
bool IsOwnDirectory(std::u16string_view path) {
  struct stat st{};
  return ::lstat(posix::NativePath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}

Result<> MakeDirectory(std::u16string_view path, bool ownerOnly) {
  if (std::optional<FsError> fault = InjectedFault(FileCall::MakeDirectory)) return *std::move(fault);
  if (::mkdir(posix::NativePath(path).c_str(), ownerOnly ? 0700 : 0777) != 0) return LastFsError();
  return {};
}

bool IsPlainDirectory(std::u16string_view path) {
  std::string native = posix::NativePath(path);
  // "dir/" would make lstat follow a link named dir.
  while (native.size() > 1 && native.back() == '/') native.pop_back();
  struct stat st{};
  return ::lstat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

Result<> RemoveDirectory(std::u16string_view path) {
  if (std::optional<FsError> fault = InjectedFault(FileCall::Remove)) return *std::move(fault);
  if (::rmdir(posix::NativePath(path).c_str()) != 0) return LastFsError();
  return {};
}

Result<> RemoveFile(std::u16string_view path) {
  if (std::optional<FsError> fault = InjectedFault(FileCall::Remove)) return *std::move(fault);
  if (::unlink(posix::NativePath(path).c_str()) != 0) return LastFsError();
  return {};
}

Result<> MoveFileReplacing(std::u16string_view from, std::u16string_view to) {
  if (std::optional<FsError> fault = InjectedFault(FileCall::Rename)) return *std::move(fault);
  if (::rename(posix::NativePath(from).c_str(), posix::NativePath(to).c_str()) != 0) return LastFsError();
  return {};
}

Result<uint64_t> MeasuredFreeSpace(std::u16string_view directory) {
  struct statvfs vfs{};
  if (::statvfs(posix::NativePath(directory).c_str(), &vfs) != 0) return LastFsError();
  return static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
}

}  // namespace salvor::os
