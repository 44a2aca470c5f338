#include "file_saver.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "base/safe_component.h"
#include "engine_data.h"
#include "extent_copy.h"
#include "platform/utf8.h"
#include "session_cache.h"
#include "source_path.h"

namespace salvor::tsk {
namespace {

constexpr size_t kChunk = 1 << 20;
constexpr size_t kMaxTextChars = 32768;  // longer than any path the system composes
constexpr int kMaxNameVariants = 1000;

std::u16string_view BoundedText(const char16_t* text) {
  size_t n = 0;
  while (n < kMaxTextChars && text[n] != 0) ++n;
  return {text, n};
}

// The failures that mean the output as a whole cannot be written: the recovery stops.
bool IsOutputFailure(int error) {
  return error == ENOSPC || error == EDQUOT || error == EROFS || error == EACCES || error == EPERM;
}

int32_t ResultOfWriteError(int error) { return IsOutputFailure(error) ? kSaveCannotWrite : 0; }

// "name (k).ext" for "name.ext".
std::u16string NameVariant(std::u16string_view component, int k) {
  const auto dot = component.rfind(u'.');
  const bool hasExtension = dot != std::u16string_view::npos && dot > 0;
  std::u16string name(hasExtension ? component.substr(0, dot) : component);
  name += u" (" + Utf8ToUtf16(std::to_string(k)) + u")";
  if (hasExtension) name += component.substr(dot);
  return SafeComponent(name, ComponentRules::Posix);
}

// "name.ext", then "name (2).ext" …: two names that became the same safe component do
// not overwrite each other, and nothing already there (a link included) is followed.
// The descriptor, or -1 with the error.
int CreateUnique(const std::string& directory, const std::u16string& component, std::string& path, int& error) {
  for (int k = 1; k <= kMaxNameVariants; ++k) {
    // The first name is nearly always free: only a taken one costs a variant.
    path = directory + Utf16ToUtf8(k == 1 ? component : NameVariant(component, k));
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    error = errno;
    if (error != EEXIST) return -1;
  }
  return -1;
}

// 0, or the error that stopped the write.
int WriteAll(int fd, const char* data, size_t length) {
  while (length > 0) {
    const ssize_t n = write(fd, data, length);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;
    data += n;
    length -= static_cast<size_t>(n);
  }
  return 0;
}

// Through the descriptor: a second lookup of the name in a folder of thousands of
// entries costs as much as the rest of a small file's save.
void SetModified(int fd, int64_t seconds) {
  if (seconds == 0) return;
  const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(seconds), 0}};
  futimens(fd, times);
}

void Remove(const std::string& path) { unlink(path.c_str()); }

// 0, or the error of the close (a file system that reports a failed write only there).
int Close(int fd) { return close(fd) == 0 || errno == EINTR ? 0 : errno; }

// The bytes a file can really hold: never more than its file system (a hostile size
// must not fill the disk).
uint64_t ReadableSize(const TSK_FS_INFO* fs, const TSK_FS_META* meta) {
  if (meta->size <= 0) return 0;
  const uint64_t size = static_cast<uint64_t>(meta->size);
  const uint64_t fsBytes = static_cast<uint64_t>(fs->block_count) * fs->block_size;
  return fsBytes != 0 && size > fsBytes ? fsBytes : size;
}

int32_t WriteContent(TSK_FS_INFO* fs, TSK_FS_FILE* file, const FileLocation& where, const std::string& directory,
                     const std::u16string& component, const uint8_t* cancel) {
  std::string path;
  int error = 0;
  const int out = CreateUnique(directory, component, path, error);
  if (out < 0) return ResultOfWriteError(error);

  // From the meta data, whether or not the walk's handle (which has a name) is used.
  const bool deleted = !(file->meta->flags & TSK_FS_META_FLAG_ALLOC);
  const uint64_t size = ReadableSize(fs, file->meta);
  uint64_t done = 0;
  if (!deleted) {
    // Plain runs of a raw image go straight from the image file.
    const ExtentCopyResult copied = CopyDefaultData(fs, file, where.attributeType, where.attributeId, size, out, cancel);
    if (copied.kind == ExtentCopyResult::Copied) done = size;
    if (copied.kind == ExtentCopyResult::Cancelled || copied.kind == ExtentCopyResult::WriteFailed) {
      Close(out);
      Remove(path);
      return copied.kind == ExtentCopyResult::Cancelled ? 0 : ResultOfWriteError(copied.error);
    }
  }
  std::vector<char> buffer(done < size ? static_cast<size_t>(std::min<uint64_t>(size, kChunk)) + 1 : 0);
  while (done < size) {
    if (KqCancelRequested(cancel)) {
      Close(out);
      Remove(path);  // no truncated file passes for a recovered one
      return 0;
    }
    const size_t want = static_cast<size_t>(std::min<uint64_t>(size - done, kChunk));
    const ssize_t got =
        where.attributeType != 0
            ? tsk_fs_file_read_type(file, static_cast<TSK_FS_ATTR_TYPE_ENUM>(where.attributeType), where.attributeId,
                                    static_cast<TSK_OFF_T>(done), buffer.data(), want, TSK_FS_FILE_READ_FLAG_NONE)
            : tsk_fs_file_read(file, static_cast<TSK_OFF_T>(done), buffer.data(), want, TSK_FS_FILE_READ_FLAG_NONE);
    if (got <= 0) break;
    if (const int writeError = WriteAll(out, buffer.data(), static_cast<size_t>(got))) {
      Close(out);
      Remove(path);
      return ResultOfWriteError(writeError);
    }
    done += static_cast<uint64_t>(got);
  }
  tsk_error_reset();
  // The last write is done: nothing changes the time after this.
  SetModified(out, file->meta->mtime);
  if (const int closeError = Close(out)) {
    Remove(path);
    return ResultOfWriteError(closeError);
  }
  if (done == size) return 1;
  if (done == 0) {
    Remove(path);
    return 0;
  }
  // What libtsk could still read of a deleted file is what there is to recover; a live
  // file that stops short is damaged, and the plug-in hears of it.
  return deleted ? 1 : 0;
}

// The saves of a recovery come folder by folder from one source: the mapped texts of
// the thread's last save are reused while its texts stay the same.
struct MappedTexts {
  std::u16string source, directory;
  std::string sourceFile, directoryPath;
};

const std::string& SourceFileOf(MappedTexts& last, std::u16string_view source) {
  if (source != last.source) {
    last.source = source;
    last.sourceFile = SourceFilePath(source);
  }
  return last.sourceFile;
}

const std::string& DirectoryOf(MappedTexts& last, std::u16string_view directory) {
  if (directory != last.directory) {
    last.directory = directory;
    last.directoryPath = HostPath(directory);
    if (!last.directoryPath.empty() && last.directoryPath.back() != '/') last.directoryPath += '/';
  }
  return last.directoryPath;
}

}  // namespace

int32_t SaveFile(const char16_t* sourcePath, const UGElement* element, const char16_t* outputDirectory,
                 const uint8_t* cancel) {
  if (sourcePath == nullptr || element == nullptr || element->name == nullptr || outputDirectory == nullptr) {
    return 0;
  }
  const std::optional<FileLocation> where = DecodeLocation(*element);
  if (!where) return 0;
  thread_local MappedTexts last;
  const std::string& directory = DirectoryOf(last, BoundedText(outputDirectory));
  if (directory.empty()) return 0;
  const std::u16string component = SafeComponent(BoundedText(element->name), ComponentRules::Posix);

  SessionCache::Access access = SessionCache::Instance().Acquire(SourceFileOf(last, BoundedText(sourcePath)));
  SourceSession* session = access.session();
  if (session == nullptr) return 0;
  TSK_FS_INFO* fs = session->FileSystemAt(where->fsOffset);
  if (fs == nullptr || static_cast<uint32_t>(fs->ftype) != where->fsType) return 0;
  if (where->metaAddress < fs->first_inum || where->metaAddress > fs->last_inum) return 0;
  // The walk's handle when it kept one (a recovery saves each file once: the handle
  // goes with the save), else the meta data loaded now.
  TSK_FS_FILE* file = session->walkedFiles().Take(where->fsOffset, where->metaAddress);
  if (file == nullptr) file = tsk_fs_file_open_meta(fs, nullptr, where->metaAddress);
  if (file == nullptr) {
    tsk_error_reset();
    return 0;
  }
  int32_t result = 0;
  if (file->meta != nullptr && file->meta->type == TSK_FS_META_TYPE_REG) {
    result = WriteContent(fs, file, *where, directory, component, cancel);
  }
  tsk_fs_file_close(file);
  return result;
}

}  // namespace salvor::tsk
