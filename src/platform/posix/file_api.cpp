// The Win32 file contract on a descriptor.
#include "platform/file_api.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "platform/posix/native_path.h"

namespace salvor::os::win32api {
namespace {

// The access rights that read or write data, generic and specific.
constexpr uint32_t kReadRights = kGenericRead | 0x10000000u /*GENERIC_ALL*/ | 0x1u /*FILE_READ_DATA*/;
constexpr uint32_t kWriteRights = kGenericWrite | 0x10000000u | 0x2u /*FILE_WRITE_DATA*/ | 0x4u /*FILE_APPEND_DATA*/;

int Fd(Handle handle) { return static_cast<int>(handle); }

}  // namespace

// The access mask picks the open mode and the disposition adds the create and truncate flags. Each
// failure gives kInvalidHandle with the reason in errno.
Handle CreateFileW(const char16_t* path, uint32_t desiredAccess, uint32_t /*shareMode*/, void* /*securityAttributes*/,
                   uint32_t creationDisposition, uint32_t /*flagsAndAttributes*/, Handle /*templateFile*/) {
  if (path == nullptr) {
    errno = EINVAL;
    return kInvalidHandle;
  }
  const bool write = (desiredAccess & kWriteRights) != 0;
  // With neither kind of right asked for, the file opens read-only, since open() needs an access
  // mode: a desiredAccess of 0 gives O_RDONLY.
  const bool read = (desiredAccess & kReadRights) != 0 || !write;
  int flags = O_CLOEXEC | (read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY);
  switch (creationDisposition) {
    case kCreateNew: flags |= O_CREAT | O_EXCL; break;
    case kCreateAlways: flags |= O_CREAT | O_TRUNC; break;
    case kOpenExisting: break;
    case kOpenAlways: flags |= O_CREAT; break;
    case kTruncateExisting:
      // Truncating needs write access, so a read-only request is refused before open() could touch
      // the file.
      if (!write) {
        errno = EINVAL;
        return kInvalidHandle;
      }
      flags |= O_TRUNC;
      break;
    default: errno = EINVAL; return kInvalidHandle;
  }
  const std::string native = posix::NativePath(std::u16string_view(path));
  int fd;
  do {
    fd = ::open(native.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return kInvalidHandle;
  struct stat st{};
  // open() accepts a directory for reading, so the kind is checked on the descriptor afterwards.
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {  // as CreateFileW without backup semantics
    ::close(fd);
    // Set after close(), which may change errno itself.
    errno = EISDIR;
    return kInvalidHandle;
  }
  return fd;
}

bool CloseHandle(Handle handle) { return handle != kInvalidHandle && ::close(Fd(handle)) == 0; }

bool ReadFile(Handle handle, void* buffer, uint32_t bytesToRead, uint32_t* bytesRead, void* overlapped) {
  if (bytesRead != nullptr) *bytesRead = 0;
  if (overlapped != nullptr) {
    errno = EINVAL;
    return false;
  }
  uint32_t done = 0;
  // read() may give fewer bytes than asked, so the loop goes on until the buffer is full or the
  // file ends. Reaching the end is a success with a short count: 100 bytes asked with 30 left
  // gives true and 30.
  while (done < bytesToRead) {
    const ssize_t n = ::read(Fd(handle), static_cast<char*>(buffer) + done, bytesToRead - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    done += static_cast<uint32_t>(n);
  }
  if (bytesRead != nullptr) *bytesRead = done;
  return true;
}

uint32_t SetFilePointer(Handle handle, int32_t distanceLow, int32_t* distanceHigh, uint32_t moveMethod) {
  // With a high half the two parts form one signed 64-bit distance: high -1 and low -10 join to
  // -10. The low part goes through uint32_t so that its sign does not overwrite the high half.
  // Without one, the low part alone is signed.
  const int64_t distance = distanceHigh != nullptr
                               ? static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(*distanceHigh)) << 32) |
                                                      static_cast<uint32_t>(distanceLow))
                               : distanceLow;
  int64_t base = 0;
  if (moveMethod == kFileCurrent) {
    base = ::lseek(Fd(handle), 0, SEEK_CUR);
  } else if (moveMethod == kFileEnd) {
    struct stat st{};
    base = fstat(Fd(handle), &st) == 0 ? st.st_size : -1;
  } else if (moveMethod != kFileBegin) {
    errno = EINVAL;
    return kInvalidSetFilePointer;
  }
  if (base < 0) return kInvalidSetFilePointer;
  const int64_t target = base + distance;
  // Checked before the descriptor moves, so a refused target leaves the position as it was.
  // Without distanceHigh the caller could not receive a position above 32 bits.
  if (target < 0 || (distanceHigh == nullptr && target > 0xFFFFFFFFll)) {
    errno = EINVAL;
    return kInvalidSetFilePointer;
  }
  if (::lseek(Fd(handle), static_cast<off_t>(target), SEEK_SET) < 0) return kInvalidSetFilePointer;
  if (distanceHigh != nullptr) *distanceHigh = static_cast<int32_t>(static_cast<uint64_t>(target) >> 32);
  // The low half of a valid position can equal kInvalidSetFilePointer; errno 0 tells that apart
  // from a failure.
  errno = 0;
  return static_cast<uint32_t>(target);
}

uint32_t GetFileSize(Handle handle, uint32_t* sizeHigh) {
  struct stat st{};
  if (fstat(Fd(handle), &st) != 0) return kInvalidFileSize;
  const auto size = static_cast<uint64_t>(st.st_size);
  if (sizeHigh != nullptr) *sizeHigh = static_cast<uint32_t>(size >> 32);
  // As in SetFilePointer, errno 0 marks a low half equal to kInvalidFileSize as a real size.
  errno = 0;
  return static_cast<uint32_t>(size);
}

}  // namespace salvor::os::win32api
