// Folders on a handle that stays open while files are made under it (NtCreateFile with the
// folder as the root of the name), so neither a link put in its place nor a rename of its
// path moves where they go.
#include "platform/folder.h"

#include <windows.h>
#include <winternl.h>

#include <optional>

#include "platform/fault_injection.h"
#include "platform/win32/wide.h"

namespace salvor::os {
namespace {

HANDLE H(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// `name` below `folder`, opened as `access` with `disposition` and `options`.
NTSTATUS OpenBelow(intptr_t folder, std::u16string_view name, ACCESS_MASK access, ULONG disposition, ULONG options,
                   HANDLE* out) {
  std::wstring wide = win32::ToWide(name);
  UNICODE_STRING text;
  text.Buffer = wide.data();
  text.Length = text.MaximumLength = static_cast<USHORT>(wide.size() * sizeof(wchar_t));
  OBJECT_ATTRIBUTES attributes;
  InitializeObjectAttributes(&attributes, &text, 0, H(folder), nullptr);
  IO_STATUS_BLOCK io;
  return NtCreateFile(out, access | SYNCHRONIZE, &attributes, &io, nullptr, FILE_ATTRIBUTE_NORMAL, FILE_SHARE_READ,
                      disposition, options | FILE_SYNCHRONOUS_IO_NONALERT | FILE_OPEN_REPARSE_POINT, nullptr, 0);
}

FsError ErrorOf(NTSTATUS status) { return FsErrorOf(RtlNtStatusToDosError(status)); }

// A name with a separator (or too long for the system's counted text) would reach
// outside the folder, or is none.
bool IsOneComponent(std::u16string_view name) {
  return !name.empty() && name.size() < 32768 && name.find_first_of(u"\\/") == std::u16string_view::npos;
}

}  // namespace

void Folder::Close() {
  if (handle_ != kClosed) CloseHandle(H(handle_));
  handle_ = kClosed;
}

Result<Folder> Folder::Open(std::u16string_view path) {
  const std::wstring wide = win32::ToWide(path);
  // Not shared for deletion: the folder cannot be renamed or replaced while it is open.
  HANDLE h = CreateFileW(wide.c_str(), FILE_TRAVERSE | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return LastFsError();
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(h, &info)) {
    const FsError error = LastFsError();
    CloseHandle(h);
    return error;
  }
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 || (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    CloseHandle(h);
    FsError error = FsErrorOf(ERROR_DIRECTORY);
    error.kind = FsErrorKind::InTheWay;
    return error;
  }
  Folder folder;
  folder.handle_ = reinterpret_cast<intptr_t>(h);
  return folder;
}

Result<File> Folder::CreateNewFile(std::u16string_view name) {
  if (std::optional<FsError> fault = InjectedFault(FileCall::Open)) return *std::move(fault);
  if (!IsOneComponent(name)) return FsErrorOf(ERROR_INVALID_NAME);
  HANDLE h = nullptr;
  const NTSTATUS status = OpenBelow(handle_, name, GENERIC_WRITE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, FILE_CREATE,
                                    FILE_NON_DIRECTORY_FILE, &h);
  if (!NT_SUCCESS(status)) return ErrorOf(status);
  return File(reinterpret_cast<intptr_t>(h));
}

Result<> Folder::RemoveFile(std::u16string_view name) {
  if (std::optional<FsError> fault = InjectedFault(FileCall::Remove)) return *std::move(fault);
  if (!IsOneComponent(name)) return FsErrorOf(ERROR_INVALID_NAME);
  HANDLE h = nullptr;
  const NTSTATUS status = OpenBelow(handle_, name, DELETE, FILE_OPEN, FILE_NON_DIRECTORY_FILE | FILE_DELETE_ON_CLOSE, &h);
  if (!NT_SUCCESS(status)) return ErrorOf(status);
  CloseHandle(h);
  return {};
}

}  // namespace salvor::os
