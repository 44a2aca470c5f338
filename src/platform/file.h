// Files and directories. Paths are the system's Windows-style UTF-16 text; the POSIX
// backend maps them where they meet the file system (see path.h).
#pragma once
#include <cstdint>
#include <string_view>

#include "platform/clock.h"
#include "platform/fs_result.h"

namespace salvor::os {

enum class FileAccess { Read, Write, ReadWrite };

enum class FileCreation {
  OpenExisting,  // fails when the file is missing
  CreateAlways,  // creates, or truncates an existing file
  OpenAlways,    // opens, or creates a missing file
  CreateNew,     // fails when the file exists
};

// Sharing with other openers (FILE_SHARE_*). POSIX has no mandatory sharing: ignored there.
enum FileShare : uint32_t { kShareNone = 0, kShareRead = 1, kShareWrite = 2, kShareDelete = 4 };

enum class SeekOrigin { Begin, Current, End };

// A file's three times (UTC); 0 for one that cannot be told.
struct FileTimes {
  FileTime creation = 0;
  FileTime lastAccess = 0;
  FileTime lastWrite = 0;
};

class File {
 public:
  File() = default;
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  [[nodiscard]] static Result<File> Open(std::u16string_view path, FileAccess access, FileCreation creation,
                                         uint32_t share = kShareRead | kShareWrite);

  bool IsOpen() const { return handle_ != kClosed; }
  // Reads up to `size` bytes; the count read, fewer only at the end of the file.
  [[nodiscard]] Result<uint32_t> Read(void* buffer, uint32_t size);
  // Writes all `size` bytes or fails (a full disk, for one).
  [[nodiscard]] Result<> Write(const void* data, uint32_t size);
  // The new position.
  [[nodiscard]] Result<uint64_t> Seek(int64_t offset, SeekOrigin origin);
  [[nodiscard]] Result<uint64_t> Size();
  [[nodiscard]] Result<> Flush();
  // Null leaves a time as it is. POSIX keeps no creation time: it is ignored there.
  // Fails for a time at or above 2^63.
  [[nodiscard]] Result<> SetTimes(const FileTime* creation, const FileTime* lastAccess, const FileTime* lastWrite);
  // POSIX: the creation time is the birth time where the file system keeps one
  // (statx); elsewhere the status-change time stands in for it, the nearest the
  // system records.
  [[nodiscard]] Result<FileTimes> Times();
  // Fails when the system reports an error at the close (a write it had deferred
  // failed): what was written may be lost. Closed either way.
  [[nodiscard]] Result<> Close();

 private:
  friend class Folder;  // makes files relative to itself
  static constexpr intptr_t kClosed = -1;  // INVALID_HANDLE_VALUE and the invalid descriptor alike
  explicit File(intptr_t handle) : handle_(handle) {}
  intptr_t handle_ = kClosed;
};

// Windows file attribute bits; POSIX reports the directory bit, read-only (no write
// permission for the owner) and normal.
inline constexpr uint32_t kAttributeReadOnly = 0x1;
inline constexpr uint32_t kAttributeDirectory = 0x10;
inline constexpr uint32_t kAttributeNormal = 0x80;
inline constexpr uint32_t kInvalidAttributes = 0xFFFFFFFFu;

[[nodiscard]] uint32_t FileAttributes(std::u16string_view path);  // kInvalidAttributes when missing
[[nodiscard]] bool PathExists(std::u16string_view path);
[[nodiscard]] bool IsDirectory(std::u16string_view path);
// A directory itself (not a link to one) that belongs to the user this process runs as
// (Windows: a directory that is no reparse point; the user's temporary directory is the
// user's own there).
[[nodiscard]] bool IsOwnDirectory(std::u16string_view path);

// One level, as CreateDirectoryW: fails (Exists) when something of that name is there,
// and when the parent is missing.
[[nodiscard]] Result<> CreateDirectory(std::u16string_view path);
// The same for a directory of this process's own (previews, probes): only this user may
// read or enter it (mode 0700 on POSIX; on Windows the user's temporary directory
// already gives that to what is made in it).
[[nodiscard]] Result<> CreatePrivateDirectory(std::u16string_view path);

// A directory to write into, made when missing: true when this call made it. One
// already there is used only when it is a directory itself, not a link to one (a link
// below an output folder could lead out of it) nor a file: those are InTheWay.
[[nodiscard]] Result<bool> UseOrCreateDirectory(std::u16string_view path);
// Whether the path is a directory itself, not reached through a link at its last part.
[[nodiscard]] bool IsPlainDirectory(std::u16string_view path);
// Tests answer directory creation themselves (a failure refuses); null makes
// directories again.
using CreateDirectoryAnswer = Result<> (*)(std::u16string_view path);
void OverrideCreateDirectory(CreateDirectoryAnswer answer);
// Every missing level; succeeds when the path is a directory at the end.
[[nodiscard]] Result<> CreateDirectories(std::u16string_view path);
[[nodiscard]] Result<> RemoveDirectory(std::u16string_view path);  // an empty one
[[nodiscard]] Result<> RemoveFile(std::u16string_view path);
// Renames a file, replacing a file of the new name (MoveFileExW with MOVEFILE_REPLACE_EXISTING).
[[nodiscard]] Result<> MoveFileReplacing(std::u16string_view from, std::u16string_view to);

// Bytes available to this user on the volume holding `directory`.
[[nodiscard]] Result<uint64_t> FreeSpace(std::u16string_view directory);
// Tests answer FreeSpace themselves; null measures again.
using FreeSpaceAnswer = Result<uint64_t> (*)(std::u16string_view directory);
void OverrideFreeSpace(FreeSpaceAnswer answer);

}  // namespace salvor::os
