// The calls themselves, arguments and results passed through.
#include "platform/file_api.h"

#include <windows.h>

namespace salvor::os::win32api {

// Failure is INVALID_HANDLE_VALUE carried through the cast, so comparing the result with null does
// not detect it.
Handle CreateFileW(const char16_t* path, uint32_t desiredAccess, uint32_t shareMode, void* securityAttributes,
                   uint32_t creationDisposition, uint32_t flagsAndAttributes, Handle templateFile) {
  return reinterpret_cast<Handle>(::CreateFileW(reinterpret_cast<const wchar_t*>(path), desiredAccess, shareMode,
                                                static_cast<SECURITY_ATTRIBUTES*>(securityAttributes),
                                                creationDisposition, flagsAndAttributes,
                                                reinterpret_cast<HANDLE>(templateFile)));
}

bool CloseHandle(Handle handle) { return ::CloseHandle(reinterpret_cast<HANDLE>(handle)) != FALSE; }

bool ReadFile(Handle handle, void* buffer, uint32_t bytesToRead, uint32_t* bytesRead, void* overlapped) {
  // The system's DWORD and our uint32_t are distinct types, so the count goes through a local. A
  // null bytesRead stays null for the system, which allows that only with an OVERLAPPED.
  DWORD done = 0;
  const BOOL ok = ::ReadFile(reinterpret_cast<HANDLE>(handle), buffer, bytesToRead, bytesRead ? &done : nullptr,
                             static_cast<OVERLAPPED*>(overlapped));
  if (bytesRead != nullptr) *bytesRead = done;
  return ok != FALSE;
}

// The high half is read and written: position 5 GiB from the start is low 0x40000000 and high 1,
// and the new high half replaces *distanceHigh. With null the distance is a signed 32-bit number.
// A result of 0xFFFFFFFF may be an error or a valid low half; GetLastError decides.
uint32_t SetFilePointer(Handle handle, int32_t distanceLow, int32_t* distanceHigh, uint32_t moveMethod) {
  LONG high = distanceHigh != nullptr ? *distanceHigh : 0;
  const DWORD low = ::SetFilePointer(reinterpret_cast<HANDLE>(handle), distanceLow,
                                     distanceHigh != nullptr ? &high : nullptr, moveMethod);
  if (distanceHigh != nullptr) *distanceHigh = high;
  return low;
}

// A file of 6 GiB returns 0x80000000 with *sizeHigh 1; with a null sizeHigh the upper half is
// lost. Here too 0xFFFFFFFF needs GetLastError to tell an error from a size.
uint32_t GetFileSize(Handle handle, uint32_t* sizeHigh) {
  DWORD high = 0;
  const DWORD low = ::GetFileSize(reinterpret_cast<HANDLE>(handle), sizeHigh != nullptr ? &high : nullptr);
  if (sizeHigh != nullptr) *sizeHigh = high;
  return low;
}

}  // namespace salvor::os::win32api
