/*
 * Turns Win32 error codes into the FsError that file calls return: a kind to branch on, the code
 * itself and the system's own text. LastFsError takes the thread's last error and passes it to
 * FsErrorOf, which picks the kind and asks SystemErrorMessage for the text. InjectedSystemCode
 * goes the other way, from a simulated fault to a code.
 */
#include "platform/error.h"

#include <windows.h>

#include "platform/file_backend.h"
#include "platform/fs_result.h"
#include "platform/win32/wide.h"

namespace salvor::os {

uint32_t LastSystemError() { return GetLastError(); }

std::u16string SystemErrorMessage(uint32_t code) {
  wchar_t* text = nullptr;
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its address
  // through this argument, hence the cast of a pointer to a pointer and the LocalFree below.
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::u16string out = n != 0 ? win32::FromWide(text, n) : std::u16string();
  if (text != nullptr) LocalFree(text);
  while (!out.empty() && (out.back() == u'\n' || out.back() == u'\r')) out.pop_back();
  return out;
}

namespace {
constexpr DWORD kDiskQuotaExceeded = 1295;  // ERROR_DISK_QUOTA_EXCEEDED, missing from mingw's headers
}  // namespace

FsError FsErrorOf(uint32_t systemCode) {
  // A failure that set no code is still one.
  const DWORD code = systemCode != 0 ? systemCode : ERROR_GEN_FAILURE;
  FsErrorKind kind = FsErrorKind::Other;
  switch (code) {
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS: kind = FsErrorKind::Exists; break;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: kind = FsErrorKind::NotFound; break;
    case ERROR_ACCESS_DENIED: kind = FsErrorKind::AccessDenied; break;
    case ERROR_WRITE_PROTECT: kind = FsErrorKind::ReadOnly; break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case kDiskQuotaExceeded: kind = FsErrorKind::NoSpace; break;
    case ERROR_FILENAME_EXCED_RANGE: kind = FsErrorKind::NameTooLong; break;
    case ERROR_DIRECTORY: kind = FsErrorKind::NotADirectory; break;
    // Codes without a case keep kind Other, but their number and text still reach the caller.
    default: break;
  }
  return {kind, code, SystemErrorMessage(code)};
}

FsError LastFsError() { return FsErrorOf(GetLastError()); }

uint32_t InjectedSystemCode(InjectedError error) {
  switch (error) {
    case InjectedError::NoSpace: return ERROR_DISK_FULL;
    case InjectedError::AccessDenied: return ERROR_ACCESS_DENIED;
    case InjectedError::IoError: break;
  }
  // IoError lands here, and FsErrorOf gives this code kind Other.
  return ERROR_IO_DEVICE;
}

bool IsNameRefusedError(uint32_t code) { return code == ERROR_INVALID_NAME; }

}  // namespace salvor::os
