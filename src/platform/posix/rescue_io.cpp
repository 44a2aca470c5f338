#include "platform/rescue_io.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

#include "platform/posix/native_path.h"

namespace salvor::os {
void CloseRescueHandle(intptr_t& handle) {
  if (handle >= 0) ::close(static_cast<int>(handle));
  handle = -1;
}

void AlignedFree::operator()(uint8_t* p) const { std::free(p); }

AlignedBuffer AllocateAligned(uint32_t size) {
  void* p = nullptr;
  if (posix_memalign(&p, kDirectAlignment, size == 0 ? kDirectAlignment : size) != 0) return AlignedBuffer();
  return AlignedBuffer(static_cast<uint8_t*>(p));
}

Result<RescueSource> RescueSource::Open(std::u16string_view path) {
  const std::string native = posix::NativePath(path);
  int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return LastFsError();
  RescueSource source;
  source.handle_ = fd;
  struct stat st {};
  if (::fstat(fd, &st) != 0) return LastFsError();
  if (S_ISBLK(st.st_mode)) {
    uint64_t bytes = 0;
    if (::ioctl(fd, BLKGETSIZE64, &bytes) != 0) return LastFsError();
    source.size_ = bytes;
    int logical = 0;
    if (::ioctl(fd, BLKSSZGET, &logical) == 0 && logical >= 512 && logical <= static_cast<int>(kDirectAlignment))
      source.sectorSize_ = static_cast<uint32_t>(logical);
    // A device is read past its cache; a file is read as it is (its cache is no drive's).
    const int direct = ::open(native.c_str(), O_RDONLY | O_CLOEXEC | O_DIRECT);
    if (direct >= 0) {
      ::close(fd);
      source.handle_ = direct;
      source.direct_ = true;
    }
  } else if (S_ISREG(st.st_mode)) {
    source.size_ = static_cast<uint64_t>(st.st_size);
  } else {
    return FsErrorOf(EINVAL);
  }
  return source;
}

Result<uint32_t> RescueSource::ReadAt(uint64_t offset, uint8_t* buffer, uint32_t size) {
  // One read: a short answer is where the device stopped (or the end), and asking again
  // at once for the rest would only try the failing sector a second time.
  while (true) {
    const ssize_t got = ::pread(static_cast<int>(handle_), buffer, size, static_cast<off_t>(offset));
    if (got >= 0) return static_cast<uint32_t>(got);
    if (errno != EINTR) return LastFsError();
  }
}

Result<ImageTarget> ImageTarget::Open(std::u16string_view path, bool fresh) {
  const std::string native = posix::NativePath(path);
  const int fd = ::open(native.c_str(), O_RDWR | O_CLOEXEC | (fresh ? O_CREAT | O_EXCL : 0), 0644);
  if (fd < 0) return LastFsError();
  ImageTarget target;
  target.handle_ = fd;
  struct stat st {};
  if (::fstat(fd, &st) != 0) return LastFsError();
  if (!S_ISREG(st.st_mode)) return FsErrorOf(EINVAL);
  return target;
}

Result<> ImageTarget::WriteAt(uint64_t offset, const uint8_t* data, uint32_t size) {
  uint32_t done = 0;
  while (done < size) {
    const ssize_t put = ::pwrite(static_cast<int>(handle_), data + done, size - done, static_cast<off_t>(offset + done));
    if (put < 0) {
      if (errno == EINTR) continue;
      return LastFsError();
    }
    if (put == 0) return FsErrorOf(ENOSPC);
    done += static_cast<uint32_t>(put);
  }
  // Writeback starts now, while the next blocks are read, so that the sync before each
  // save of the map finds little left to write.
  ::sync_file_range(static_cast<int>(handle_), static_cast<off_t>(offset), size, SYNC_FILE_RANGE_WRITE);
  return {};
}

Result<> ImageTarget::SetSize(uint64_t size) {
  if (::ftruncate(static_cast<int>(handle_), static_cast<off_t>(size)) != 0) return LastFsError();
  return {};
}

Result<> ImageTarget::Sync() {
  if (::fdatasync(static_cast<int>(handle_)) != 0) return LastFsError();
  return {};
}

Result<> ImageTarget::Close() {
  const int fd = static_cast<int>(std::exchange(handle_, kClosed));
  if (fd >= 0 && ::close(fd) != 0) return LastFsError();
  return {};
}

}  // namespace salvor::os
