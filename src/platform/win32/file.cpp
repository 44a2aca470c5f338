// Files: CreateFileW and friends.
#include "platform/file.h"
#include "platform/file_backend.h"

#include <windows.h>

#include <optional>

#include "platform/path.h"
#include "platform/win32/filetime.h"
#include "platform/win32/wide.h"

// Our names, not the API's A/W macros.
#undef CreateDirectory
#undef RemoveDirectory

namespace salvor::os {
namespace {

HANDLE H(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

// `share` goes to CreateFileW as it is, so it must hold FILE_SHARE_ bits; 0 keeps others from
// opening the file while this handle is open.
Result<File> File::Open(std::u16string_view path, FileAccess access, FileCreation creation, uint32_t share) {
  // An injected fault returns before CreateFileW, so a simulated failure neither creates nor
  // empties a file.
  if (std::optional<FsError> fault = InjectedFault(FileCall::Open)) return *std::move(fault);
  DWORD desired = 0;
  switch (access) {
    case FileAccess::Read: desired = GENERIC_READ; break;
    case FileAccess::Write: desired = GENERIC_WRITE; break;
    case FileAccess::ReadWrite: desired = GENERIC_READ | GENERIC_WRITE; break;
  }
  DWORD disposition = OPEN_EXISTING;
  switch (creation) {
    case FileCreation::OpenExisting: disposition = OPEN_EXISTING; break;
    // CREATE_ALWAYS empties a file that exists, OPEN_ALWAYS keeps its content, and CREATE_NEW
    // fails on it with ERROR_FILE_EXISTS, which becomes kind Exists.
    case FileCreation::CreateAlways: disposition = CREATE_ALWAYS; break;
    case FileCreation::OpenAlways: disposition = OPEN_ALWAYS; break;
    case FileCreation::CreateNew: disposition = CREATE_NEW; break;
  }
  const std::wstring wide = win32::ToWide(path);
  HANDLE h = CreateFileW(wide.c_str(), desired, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  // The error is read at once, before another system call on this thread can overwrite it.
  if (h == INVALID_HANDLE_VALUE) return LastFsError();
  File file;
  file.handle_ = reinterpret_cast<intptr_t>(h);
  return file;
}

// Reads from the current position and moves it on. Fewer bytes than `size` is still success, and 0
// for a nonzero size means the end of the file, so callers must use the returned count.
Result<uint32_t> File::Read(void* buffer, uint32_t size) {
  if (std::optional<FsError> fault = InjectedFault(FileCall::Read)) return *std::move(fault);
  DWORD done = 0;
  if (!ReadFile(H(handle_), buffer, size, &done, nullptr)) return LastFsError();
  return static_cast<uint32_t>(done);
}

Result<> File::Write(const void* data, uint32_t size) {
  if (std::optional<FsError> fault = InjectedFault(FileCall::Write)) return *std::move(fault);
  DWORD done = 0;
  if (!WriteFile(H(handle_), data, size, &done, nullptr)) return LastFsError();
  // A short write that the system calls a success is reported as a full disk. The bytes that did
  // go out stay in the file and the position has moved past them, so repeating the whole call
  // would write them twice.
  if (done != size) return FsErrorOf(ERROR_DISK_FULL);
  return {};
}

// Returns the new position counted from the start of the file, so Seek(0, SeekOrigin::Current)
// asks where it stands. A place past the end is accepted and the file grows only when something is
// written there; a place before the start fails.
Result<uint64_t> File::Seek(int64_t offset, SeekOrigin origin) {
  const DWORD method = origin == SeekOrigin::Begin ? FILE_BEGIN : origin == SeekOrigin::Current ? FILE_CURRENT : FILE_END;
  LARGE_INTEGER distance, at;
  distance.QuadPart = offset;
  if (!SetFilePointerEx(H(handle_), distance, &at, method)) return LastFsError();
  return static_cast<uint64_t>(at.QuadPart);
}

Result<uint64_t> File::Size() {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(H(handle_), &size)) return LastFsError();
  return static_cast<uint64_t>(size.QuadPart);
}

// Waits until the system has passed its buffered data for this file to the device;
// FlushFileBuffers needs a handle opened with write access.
Result<> File::Flush() {
  if (std::optional<FsError> fault = InjectedFault(FileCall::Flush)) return *std::move(fault);
  if (!FlushFileBuffers(H(handle_))) return LastFsError();
  return {};
}

// A null pointer leaves that time as it is on the file. Its local FILETIME is then never filled
// in, which is why the call below tests each pointer again and passes null instead of the local's
// address.
Result<> File::SetTimes(const FileTime* creation, const FileTime* lastAccess, const FileTime* lastWrite) {
  if (std::optional<FsError> fault = InjectedFault(FileCall::SetTimes)) return *std::move(fault);
  FILETIME c, a, w;
  if (creation != nullptr) c = win32::ToFILETIME(*creation);
  if (lastAccess != nullptr) a = win32::ToFILETIME(*lastAccess);
  if (lastWrite != nullptr) w = win32::ToFILETIME(*lastWrite);
  if (!SetFileTime(H(handle_), creation ? &c : nullptr, lastAccess ? &a : nullptr, lastWrite ? &w : nullptr))
    return LastFsError();
  return {};
}

Result<FileTimes> File::Times() {
  FILETIME c, a, w;
  if (!GetFileTime(H(handle_), &c, &a, &w)) return LastFsError();
  return FileTimes{win32::FromFILETIME(c), win32::FromFILETIME(a), win32::FromFILETIME(w)};
}

// Closing a closed File succeeds, so a second call does no harm.
Result<> File::Close() {
  if (handle_ == kClosed) return {};
  const bool closed = CloseHandle(H(handle_)) != 0;
  // The error is captured here because InjectedFault runs before it is returned and could change
  // the thread's last error.
  const FsError error = closed ? FsError{} : LastFsError();
  // The handle is forgotten even when closing failed: the system may give the same value to a
  // later open, and another Close would then hit that one.
  handle_ = kClosed;
  // An injected failure closes too, as a real one does.
  if (std::optional<FsError> fault = InjectedFault(FileCall::Close)) return *std::move(fault);
  if (!closed) return error;
  return {};
}

uint32_t FileAttributes(std::u16string_view path) {
  const std::wstring wide = win32::ToWide(path);
  // On failure this is INVALID_FILE_ATTRIBUTES, with the reason left in the thread's last error.
  return GetFileAttributesW(wide.c_str());
}

std::u16string DisplayPath(std::u16string_view path) { return std::u16string(WithoutLongPathPrefix(path)); }

// GetFileAttributesW describes a link or junction itself and not its target, so one that points to
// a directory carries the reparse bit and yields false. A path that cannot be queried yields false
// too.
bool IsOwnDirectory(std::u16string_view path) {
  const uint32_t attributes = FileAttributes(path);
  return attributes != kInvalidAttributes && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
         (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

// Makes one level only: a missing parent fails as NotFound and a name already taken as Exists.
Result<> MakeDirectory(std::u16string_view path, bool /*ownerOnly*/) {
  if (std::optional<FsError> fault = InjectedFault(FileCall::MakeDirectory)) return *std::move(fault);
  const std::wstring wide = win32::ToWide(path);
  if (!CreateDirectoryW(wide.c_str(), nullptr)) return LastFsError();
  return {};
}

bool IsPlainDirectory(std::u16string_view path) {
  const std::wstring wide = win32::ToWide(path);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
         (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

// The system removes only an empty directory, so content left in it makes this fail. It shares
// FileCall::Remove with RemoveFile, and one injected fault setting covers both.
Result<> RemoveDirectory(std::u16string_view path) {
  if (std::optional<FsError> fault = InjectedFault(FileCall::Remove)) return *std::move(fault);
  const std::wstring wide = win32::ToWide(path);
  if (!RemoveDirectoryW(wide.c_str())) return LastFsError();
  return {};
}

Result<> RemoveFile(std::u16string_view path) {
  if (std::optional<FsError> fault = InjectedFault(FileCall::Remove)) return *std::move(fault);
  const std::wstring wide = win32::ToWide(path);
  if (!DeleteFileW(wide.c_str())) return LastFsError();
  return {};
}

Result<> MoveFileReplacing(std::u16string_view from, std::u16string_view to) {
  if (std::optional<FsError> fault = InjectedFault(FileCall::Rename)) return *std::move(fault);
  const std::wstring source = win32::ToWide(from), target = win32::ToWide(to);
  // Without MOVEFILE_COPY_ALLOWED a move to another volume fails instead of turning into a copy
  // and a delete, which could stop halfway.
  if (!MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) return LastFsError();
  return {};
}

// Takes the first of the three counts, the bytes open to the calling user. Under a quota that is
// less than what is free on the volume.
Result<uint64_t> MeasuredFreeSpace(std::u16string_view directory) {
  const std::wstring wide = win32::ToWide(directory);
  ULARGE_INTEGER available;
  if (!GetDiskFreeSpaceExW(wide.c_str(), &available, nullptr, nullptr)) return LastFsError();
  return static_cast<uint64_t>(available.QuadPart);
}

}  // namespace salvor::os
