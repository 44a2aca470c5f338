// Files: CreateFileW and friends.
#include "platform/file.h"
#include "platform/file_backend.h"

#include <windows.h>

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

// Does not report failure directly: the File returned then keeps the handle_ it was constructed
// with. The share bits go to the system unchanged.
File File::Open(std::u16string_view path, FileAccess access, FileCreation creation, uint32_t share) {
  DWORD desired = 0;
  switch (access) {
    case FileAccess::Read: desired = GENERIC_READ; break;
    case FileAccess::Write: desired = GENERIC_WRITE; break;
    case FileAccess::ReadWrite: desired = GENERIC_READ | GENERIC_WRITE; break;
  }
  // CREATE_ALWAYS empties a file already there, OPEN_ALWAYS keeps its contents, and CREATE_NEW
  // fails if one exists.
  DWORD disposition = OPEN_EXISTING;
  switch (creation) {
    case FileCreation::OpenExisting: disposition = OPEN_EXISTING; break;
    case FileCreation::CreateAlways: disposition = CREATE_ALWAYS; break;
    case FileCreation::OpenAlways: disposition = OPEN_ALWAYS; break;
    case FileCreation::CreateNew: disposition = CREATE_NEW; break;
  }
  // A string_view need not end in a zero, and CreateFileW needs one, so the path is copied into a
  // string first.
  const std::wstring wide = win32::ToWide(path);
  HANDLE h = CreateFileW(wide.c_str(), desired, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  File file;
  // CreateFileW signals failure with INVALID_HANDLE_VALUE, not with null.
  if (h != INVALID_HANDLE_VALUE) file.handle_ = reinterpret_cast<intptr_t>(h);
  return file;
}

// At the end of a file this succeeds with *bytesRead 0, so a reading loop must stop on the count,
// not on false.
bool File::Read(void* buffer, uint32_t size, uint32_t* bytesRead) {
  DWORD done = 0;
  const BOOL ok = ReadFile(H(handle_), buffer, size, &done, nullptr);
  if (bytesRead != nullptr) *bytesRead = done;
  return ok != FALSE;
}

bool File::Write(const void* data, uint32_t size) {
  DWORD done = 0;
  if (!WriteFile(H(handle_), data, size, &done, nullptr)) return false;
  if (done != size) {
    // The system reported success for a partial write, so no error is set. This one makes
    // LastFsError answer NoSpace.
    SetLastError(ERROR_DISK_FULL);
    return false;
  }
  return true;
}

// The offset is signed: in a file of 100 bytes, -10 from the end gives position 90. A target
// before the start fails; one past the end is allowed and does not by itself grow the file.
bool File::Seek(int64_t offset, SeekOrigin origin, uint64_t* newPosition) {
  const DWORD method = origin == SeekOrigin::Begin ? FILE_BEGIN : origin == SeekOrigin::Current ? FILE_CURRENT : FILE_END;
  LARGE_INTEGER distance, at;
  distance.QuadPart = offset;
  if (!SetFilePointerEx(H(handle_), distance, &at, method)) return false;
  if (newPosition != nullptr) *newPosition = static_cast<uint64_t>(at.QuadPart);
  return true;
}

// Does not move the read and write position, unlike measuring by a seek to the end.
std::optional<uint64_t> File::Size() {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(H(handle_), &size)) return std::nullopt;
  return static_cast<uint64_t>(size.QuadPart);
}

// The system wants write access for this, so it fails on a file opened with FileAccess::Read.
bool File::Flush() { return FlushFileBuffers(H(handle_)) != FALSE; }

// A null argument leaves that time as it is. The matching local stays unset then, which does no
// harm because null is passed on in its place.
bool File::SetTimes(const FileTime* creation, const FileTime* lastAccess, const FileTime* lastWrite) {
  FILETIME c, a, w;
  if (creation != nullptr) c = win32::ToFILETIME(*creation);
  if (lastAccess != nullptr) a = win32::ToFILETIME(*lastAccess);
  if (lastWrite != nullptr) w = win32::ToFILETIME(*lastWrite);
  return SetFileTime(H(handle_), creation ? &c : nullptr, lastAccess ? &a : nullptr, lastWrite ? &w : nullptr) != FALSE;
}

std::optional<FileTime> File::LastWriteTime() {
  FILETIME w;
  if (!GetFileTime(H(handle_), nullptr, nullptr, &w)) return std::nullopt;
  return win32::FromFILETIME(w);
}

std::optional<FileTimes> File::Times() {
  FILETIME c, a, w;
  if (!GetFileTime(H(handle_), &c, &a, &w)) return std::nullopt;
  return FileTimes{win32::FromFILETIME(c), win32::FromFILETIME(a), win32::FromFILETIME(w)};
}

bool File::Close() {
  if (handle_ == kClosed) return true;
  const bool closed = CloseHandle(H(handle_)) != 0;
  // Cleared even when CloseHandle fails, so a second Close returns true at once and cannot close a
  // handle value the system has since given to something else.
  handle_ = kClosed;
  return closed;
}

// A failure comes back as INVALID_FILE_ATTRIBUTES, which has every bit set. Test for it before
// testing a single attribute, or a missing path looks like a directory.
uint32_t FileAttributes(std::u16string_view path) {
  const std::wstring wide = win32::ToWide(path);
  return GetFileAttributesW(wide.c_str());
}

std::u16string DisplayPath(std::u16string_view path) { return std::u16string(WithoutLongPathPrefix(path)); }

// The attributes are those of the path itself, not of what it leads to, so a junction or symbolic
// link to a directory answers false.
bool IsOwnDirectory(std::u16string_view path) {
  const uint32_t attributes = FileAttributes(path);
  return attributes != kInvalidAttributes && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
         (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

// The owner-only request has no effect here: null security attributes give the directory the
// default access rights, normally inherited from its parent. A directory already there is reported
// as Exists.
FsResult MakeDirectory(std::u16string_view path, bool /*ownerOnly*/) {
  const std::wstring wide = win32::ToWide(path);
  if (CreateDirectoryW(wide.c_str(), nullptr) != FALSE) return {};
  return LastFsError();
}

bool IsPlainDirectory(std::u16string_view path) {
  const std::wstring wide = win32::ToWide(path);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
         (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

// Succeeds on an empty directory only; the contents must be removed first.
bool RemoveDirectory(std::u16string_view path) {
  const std::wstring wide = win32::ToWide(path);
  return RemoveDirectoryW(wide.c_str()) != FALSE;
}

// Fails while another handle holds the file open without FILE_SHARE_DELETE.
bool RemoveFile(std::u16string_view path) {
  const std::wstring wide = win32::ToWide(path);
  return DeleteFileW(wide.c_str()) != FALSE;
}

bool MoveFileReplacing(std::u16string_view from, std::u16string_view to) {
  const std::wstring source = win32::ToWide(from), target = win32::ToWide(to);
  // Without MOVEFILE_COPY_ALLOWED a file cannot move to another volume: the call fails rather than
  // falling back to copy and delete.
  return MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
}

std::optional<uint64_t> MeasuredFreeSpace(std::u16string_view directory) {
  const std::wstring wide = win32::ToWide(directory);
  ULARGE_INTEGER available;
  // The first output is the space open to the calling user, which under a quota can be less than
  // the volume's free space.
  if (!GetDiskFreeSpaceExW(wide.c_str(), &available, nullptr, nullptr)) return std::nullopt;
  return available.QuadPart;
}

}  // namespace salvor::os
