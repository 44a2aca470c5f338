// Plain reads here: the cache stays in the way on Windows (unbuffered reads want the
// volume's sector size and alignment that a file opened by name does not tell).
#include "platform/rescue_io.h"

#include <windows.h>
#include <winioctl.h>

#include <malloc.h>

#include <utility>

#include "platform/win32/wide.h"

namespace salvor::os {
namespace {

HANDLE H(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// Carries the offset inside the call, so reads and writes need no seek before them. The handles
// here are opened without FILE_FLAG_OVERLAPPED, so the calls still wait until done. Offset
// 0x180000000 splits into Offset 0x80000000 and OffsetHigh 1.
OVERLAPPED At(uint64_t offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return at;
}

}  // namespace

// Writes the invalid value back through the reference, so a second call with the same variable
// does nothing.
void CloseRescueHandle(intptr_t& handle) {
  if (H(handle) != INVALID_HANDLE_VALUE) ::CloseHandle(H(handle));
  handle = reinterpret_cast<intptr_t>(INVALID_HANDLE_VALUE);
}

// Memory from _aligned_malloc must go back through _aligned_free; plain free or delete would
// corrupt the heap.
void AlignedFree::operator()(uint8_t* p) const { _aligned_free(p); }

// A size of 0 still gets kDirectAlignment bytes. When memory runs out the buffer holds null, so
// callers must test it.
AlignedBuffer AllocateAligned(uint32_t size) {
  return AlignedBuffer(static_cast<uint8_t*>(_aligned_malloc(size == 0 ? kDirectAlignment : size, kDirectAlignment)));
}

Result<RescueSource> RescueSource::Open(std::u16string_view path) {
  // Sharing for writing lets a volume or disk that is in use be opened; without it the system
  // would refuse.
  const HANDLE h = ::CreateFileW(win32::ToWide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return LastFsError();
  RescueSource source;
  source.handle_ = reinterpret_cast<intptr_t>(h);
  LARGE_INTEGER size{};
  GET_LENGTH_INFORMATION length{};
  DWORD returned = 0;
  // Ordinary files answer this. A raw disk or volume does not and is asked for its length as a
  // device instead.
  if (::GetFileSizeEx(h, &size)) {
    source.size_ = static_cast<uint64_t>(size.QuadPart);
  } else if (::DeviceIoControl(h, IOCTL_DISK_GET_LENGTH_INFO, nullptr, 0, &length, sizeof length, &returned,
                               nullptr)) {
    source.size_ = static_cast<uint64_t>(length.Length.QuadPart);
  } else {
    return LastFsError();
  }
  return source;
}

Result<uint32_t> RescueSource::ReadAt(uint64_t offset, uint8_t* buffer, uint32_t size) {
  OVERLAPPED at = At(offset);
  DWORD got = 0;
  if (!::ReadFile(H(handle_), buffer, size, &got, &at)) {
    // A read with an explicit offset at or past the end fails with this code instead of returning
    // zero bytes; here it becomes a normal count of 0.
    if (::GetLastError() == ERROR_HANDLE_EOF) return 0u;
    return LastFsError();
  }
  return static_cast<uint32_t>(got);
}

Result<ImageTarget> ImageTarget::Open(std::u16string_view path, bool fresh) {
  const HANDLE h = ::CreateFileW(win32::ToWide(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                 fresh ? CREATE_NEW : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return LastFsError();
  ImageTarget target;
  target.handle_ = reinterpret_cast<intptr_t>(h);
  DWORD returned = 0;
  // Not every file system keeps holes: there the image is merely full size.
  if (fresh) ::DeviceIoControl(h, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
  return target;
}

// Writes all of `data` or fails. If 4096 bytes at offset 1000 first take 1024, the next round
// writes 3072 at offset 2024. After a failure the earlier rounds stay written.
Result<> ImageTarget::WriteAt(uint64_t offset, const uint8_t* data, uint32_t size) {
  uint32_t done = 0;
  while (done < size) {
    OVERLAPPED at = At(offset + done);
    DWORD put = 0;
    if (!::WriteFile(H(handle_), data + done, size - done, &put, &at)) return LastFsError();
    // Success without progress would repeat forever, so it counts as a full disk.
    if (put == 0) return FsErrorOf(ERROR_DISK_FULL);
    done += put;
  }
  return {};
}

// Sets the end of the file directly, growing or cutting it, without using the file position.
Result<> ImageTarget::SetSize(uint64_t size) {
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
  if (!::SetFileInformationByHandle(H(handle_), FileEndOfFileInfo, &end, sizeof end)) return LastFsError();
  return {};
}

Result<> ImageTarget::Sync() {
  if (!::FlushFileBuffers(H(handle_))) return LastFsError();
  return {};
}

Result<> ImageTarget::Close() {
  // The member is marked closed before CloseHandle runs, so a failed close is reported once and
  // not tried again.
  const HANDLE h = H(std::exchange(handle_, kClosed));
  if (h != INVALID_HANDLE_VALUE && !::CloseHandle(h)) return LastFsError();
  return {};
}

}  // namespace salvor::os
