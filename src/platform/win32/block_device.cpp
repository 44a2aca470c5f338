// Drives and volumes through their device names. A device takes only whole, aligned
// sectors, whether or not it is opened unbuffered; a file is opened unbuffered only when
// a sector size is forced on it.
#include "platform/block_device.h"

#include <windows.h>
#include <winioctl.h>

#include <optional>
#include <utility>

#include "platform/block_device_backend.h"
#include "platform/device_names.h"
#include "platform/fault_injection.h"
#include "platform/sector_span.h"
#include "platform/win32/wide.h"

namespace salvor::os {
namespace {

HANDLE H(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

bool IsDevicePath(std::u16string_view path) { return ParseDeviceName(path).has_value(); }

Result<OpenedDevice> OpenDeviceHandle(std::u16string_view path, bool unbuffered) {
  const std::optional<DeviceName> device = ParseDeviceName(path);
  const HANDLE h = ::CreateFileW(win32::ToWide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, unbuffered ? FILE_FLAG_NO_BUFFERING : FILE_ATTRIBUTE_NORMAL,
                                 nullptr);
  if (h == INVALID_HANDLE_VALUE) return LastFsError();
  OpenedDevice opened;
  opened.handle = reinterpret_cast<intptr_t>(h);
  DWORD returned = 0;
  if (!device) {
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(h, &size)) {
      const FsError error = LastFsError();
      ::CloseHandle(h);
      return error;
    }
    opened.size = static_cast<uint64_t>(size.QuadPart);
    return opened;
  }
  DISK_GEOMETRY_EX geometry{};
  const bool hasGeometry = ::DeviceIoControl(h, IOCTL_DISK_GET_DRIVE_GEOMETRY_EX, nullptr, 0, &geometry,
                                             sizeof geometry, &returned, nullptr);
  opened.sectorSize = hasGeometry && IsUsableSectorSize(geometry.Geometry.BytesPerSector)
                          ? geometry.Geometry.BytesPerSector
                          : 4096;
  GET_LENGTH_INFORMATION length{};
  if (::DeviceIoControl(h, IOCTL_DISK_GET_LENGTH_INFO, nullptr, 0, &length, sizeof length, &returned, nullptr)) {
    opened.size = static_cast<uint64_t>(length.Length.QuadPart);
  } else if (hasGeometry && device->kind != DeviceKind::Volume) {
    // A whole disk's geometry holds its size (a volume's is the disk's, not its own).
    opened.size = static_cast<uint64_t>(geometry.DiskSize.QuadPart);
  } else {
    const FsError error = LastFsError();
    ::CloseHandle(h);
    return error;
  }
  // A mounted volume hides the sectors past its file system's end unless asked; a
  // volume that is not mounted refuses the request, and nothing is lost by that.
  if (device->kind == DeviceKind::Volume)
    ::DeviceIoControl(h, FSCTL_ALLOW_EXTENDED_DASD_IO, nullptr, 0, nullptr, 0, &returned, nullptr);
  return opened;
}

Result<uint32_t> ReadDeviceAt(intptr_t handle, uint64_t offset, uint8_t* buffer, uint32_t size) {
  if (std::optional<FsError> fault = InjectedFault(FileCall::Read)) return *std::move(fault);
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD got = 0;
  if (!::ReadFile(H(handle), buffer, size, &got, &at)) {
    if (::GetLastError() == ERROR_HANDLE_EOF) return 0u;
    return LastFsError();
  }
  return static_cast<uint32_t>(got);
}

void CloseDeviceHandle(intptr_t handle) { ::CloseHandle(H(handle)); }

}  // namespace salvor::os
