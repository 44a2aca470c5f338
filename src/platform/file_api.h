// The Win32 file calls in their own shape (CreateFileW, CloseHandle, ReadFile,
// SetFilePointer, GetFileSize), for callers that hand them on with the Win32 arguments
// and results unchanged. Windows: the calls themselves. POSIX: the same contract on a
// file descriptor; security attributes, flags and attributes and the template are
// ignored, and overlapped reads are refused.
#pragma once
#include <cstdint>

namespace salvor::os::win32api {

using Handle = intptr_t;
inline constexpr Handle kInvalidHandle = -1;  // INVALID_HANDLE_VALUE

inline constexpr uint32_t kGenericRead = 0x80000000u;
inline constexpr uint32_t kGenericWrite = 0x40000000u;
inline constexpr uint32_t kCreateNew = 1, kCreateAlways = 2, kOpenExisting = 3, kOpenAlways = 4, kTruncateExisting = 5;
inline constexpr uint32_t kFileBegin = 0, kFileCurrent = 1, kFileEnd = 2;
inline constexpr uint32_t kInvalidSetFilePointer = 0xFFFFFFFFu;
inline constexpr uint32_t kInvalidFileSize = 0xFFFFFFFFu;

[[nodiscard]] Handle CreateFileW(const char16_t* path, uint32_t desiredAccess, uint32_t shareMode, void* securityAttributes,
                   uint32_t creationDisposition, uint32_t flagsAndAttributes, Handle templateFile);
[[nodiscard]] bool CloseHandle(Handle handle);
[[nodiscard]] bool ReadFile(Handle handle, void* buffer, uint32_t bytesToRead, uint32_t* bytesRead, void* overlapped);
// Without `distanceHigh` the distance is the signed 32-bit `distanceLow` and a position
// beyond 32 bits fails; with it, both halves form a signed 64-bit distance and the high
// half of the new position comes back there. kInvalidSetFilePointer on failure (with
// the last error set; it is 0 when that value is a real position).
[[nodiscard]] uint32_t SetFilePointer(Handle handle, int32_t distanceLow, int32_t* distanceHigh, uint32_t moveMethod);
// The low 32 bits of the size, the high ones in `sizeHigh` when given; kInvalidFileSize
// on failure (last error 0 when that value is a real size).
[[nodiscard]] uint32_t GetFileSize(Handle handle, uint32_t* sizeHigh);

}  // namespace salvor::os::win32api
