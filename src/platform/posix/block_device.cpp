// Through the page cache: a block device opened with O_DIRECT refuses the reads of a file
// on tmpfs that tests stand in with, and a parse reads each sector once or twice.
#include "platform/block_device.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <utility>

#include "platform/block_device_backend.h"
#include "platform/fault_injection.h"
#include "platform/posix/native_path.h"
#include "platform/sector_span.h"

namespace salvor::os {

bool IsDevicePath(std::u16string_view path) {
  struct stat st {};
  return ::stat(posix::NativePath(path).c_str(), &st) == 0 && S_ISBLK(st.st_mode);
}

Result<OpenedDevice> OpenDeviceHandle(std::u16string_view path, bool /*unbuffered*/) {
  const int fd = ::open(posix::NativePath(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return LastFsError();
  OpenedDevice device;
  device.handle = fd;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const FsError error = LastFsError();
    ::close(fd);
    return error;
  }
  if (S_ISBLK(st.st_mode)) {
    uint64_t bytes = 0;
    if (::ioctl(fd, BLKGETSIZE64, &bytes) != 0) {
      const FsError error = LastFsError();
      ::close(fd);
      return error;
    }
    device.size = bytes;
    int logical = 0;
    device.sectorSize = ::ioctl(fd, BLKSSZGET, &logical) == 0 && IsUsableSectorSize(static_cast<uint64_t>(logical))
                            ? static_cast<uint32_t>(logical)
                            : 4096;
  } else if (S_ISREG(st.st_mode)) {
    device.size = static_cast<uint64_t>(st.st_size);
  } else {
    ::close(fd);
    return FsErrorOf(EINVAL);
  }
  return device;
}

Result<uint32_t> ReadDeviceAt(intptr_t handle, uint64_t offset, uint8_t* buffer, uint32_t size) {
  if (std::optional<FsError> fault = InjectedFault(FileCall::Read)) return *std::move(fault);
  while (true) {
    const ssize_t got = ::pread(static_cast<int>(handle), buffer, size, static_cast<off_t>(offset));
    if (got >= 0) return static_cast<uint32_t>(got);
    if (errno != EINTR) return LastFsError();
  }
}

void CloseDeviceHandle(intptr_t handle) { ::close(static_cast<int>(handle)); }

}  // namespace salvor::os
