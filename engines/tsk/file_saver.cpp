#include "file_saver.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/safe_component.h"
#include "carve/carved_pieces.h"
#include "engine_data.h"
#include "extent_copy.h"
#include "failed_sectors.h"
#include "link_saver.h"
#include "output_entry.h"
#include "output_folder.h"
#include "platform/sha256.h"
#include "platform/utf8.h"
#include "problem_sink.h"
#include "save_account.h"
#include "session_cache.h"
#include "size_limits.h"
#include "source_path.h"
#include "unread_content.h"

namespace salvor::tsk {
namespace {

constexpr size_t kChunk = 1 << 20;
constexpr size_t kMaxTextChars = 32768;  // longer than any path the system composes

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

std::u16string ErrorWords(int error) { return Utf8ToUtf16(std::strerror(error)); }

// A save's renaming (a name the output's file system refuses) is a fact the user hears of.
void NoteRenaming() {
  if (!LastRenaming().empty()) NoteSaveReason(LastRenaming());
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

void Remove(const OutputFolder& folder, const std::string& name) { unlinkat(folder.fd(), name.c_str(), 0); }

// An entry the output's path limit leaves no room for fails as the system fails it.
int TooLong() {
  errno = ENAMETOOLONG;
  return -1;
}

// 0, or the error of the close (a file system that reports a failed write only there).
int Close(int fd) { return close(fd) == 0 || errno == EINTR ? 0 : errno; }

std::u16string Number(uint64_t n) { return Utf8ToUtf16(std::to_string(n)); }

// The file kept: its path and, when its bytes were hashed as they were written, their hash.
void NoteSaved(const OutputFolder& folder, const std::string& name, std::optional<os::Sha256Digest> digest) {
  NoteSavedPath(folder.path() + name);
  if (digest) NoteSavedDigest(*digest);
}

// Created new, never through a link, and readable too: the extent copy hashes what it
// wrote by reading it back.
int CreateFile(const OutputFolder& folder, const std::string& name) {
  return openat(folder.fd(), name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

// The words of a file's unread parts, noted with their bytes for the host's account.
std::optional<std::u16string> UnreadReason(const std::optional<engine::UnreadParts>& unread) {
  if (!unread) return std::nullopt;
  NoteSaveUnreadBytes(unread->bytes);
  return engine::UnreadPartsReason(*unread);
}

int32_t WriteContent(TSK_FS_INFO* fs, TSK_FS_FILE* file, const FileLocation& where, const OutputFolder& folder,
                     const std::u16string& component, const uint8_t* cancel, const EwfImage* ewf,
                     const engine::UnreadAreas* unread) {
  const OutputEntry entry = CreateUniqueEntry(component, [&](const std::string& n) {
    if (!folder.Holds(n)) return TooLong();
    return CreateFile(folder, n);
  });
  if (entry.fd < 0) {
    NoteSaveReason(u"cannot create the file: " + ErrorWords(entry.error));
    return ResultOfWriteError(entry.error);
  }
  const int out = entry.fd;
  const std::string& name = entry.name;

  // Bounded by the caller; a named stream has a size of its own.
  uint64_t size = static_cast<uint64_t>(file->meta->size);
  if (where.attributeType != 0) {
    const TSK_FS_ATTR* saved =
        tsk_fs_file_attr_get_type(file, static_cast<TSK_FS_ATTR_TYPE_ENUM>(where.attributeType), where.attributeId, 1);
    if (saved != nullptr) size = HoldableSize(fs, saved->size);
    tsk_error_reset();
  }
  uint64_t done = 0;
  // The bytes as they go into the file: no second pass over it for its hash, and no hash
  // at all for a host that keeps none.
  std::optional<os::Sha256> hash;
  if (SaveHashing()) hash.emplace();
  std::optional<os::Sha256Digest> digest;
  bool hashed = hash.has_value();
  if ((file->meta->flags & TSK_FS_META_FLAG_ALLOC) != 0) {
    // Plain runs of a raw image go straight from the image file.
    const ExtentCopyResult copied = CopyDefaultData(fs, file, where.attributeType, where.attributeId, size, out,
                                                    cancel, hashed ? &digest : nullptr);
    if (copied.kind == ExtentCopyResult::Copied) {
      done = size;
      hashed = false;  // the copy's own hash, or none
    }
    if (copied.kind == ExtentCopyResult::Cancelled || copied.kind == ExtentCopyResult::WriteFailed) {
      Close(out);
      Remove(folder, name);
      if (copied.kind == ExtentCopyResult::Cancelled) {
        NoteSaveReason(u"cancelled");
        return 0;
      }
      NoteSaveReason(u"cannot write the file: " + ErrorWords(copied.error));
      return ResultOfWriteError(copied.error);
    }
  }
  std::vector<char> buffer(done < size ? static_cast<size_t>(std::min<uint64_t>(size, kChunk)) + 1 : 0);
  // A read that fails is tried again block by block: what stands before a missing block
  // (the end of a cut image) is still recovered.
  size_t step = kChunk;
  std::u16string stopped;
  while (done < size) {
    if (KqCancelRequested(cancel)) {
      Close(out);
      Remove(folder, name);  // no truncated file passes for a recovered one
      NoteSaveReason(u"cancelled");
      return 0;
    }
    const size_t want = static_cast<size_t>(std::min<uint64_t>(size - done, step));
    const ssize_t got =
        where.attributeType != 0
            ? tsk_fs_file_read_type(file, static_cast<TSK_FS_ATTR_TYPE_ENUM>(where.attributeType), where.attributeId,
                                    static_cast<TSK_OFF_T>(done), buffer.data(), want, TSK_FS_FILE_READ_FLAG_NONE)
            : tsk_fs_file_read(file, static_cast<TSK_OFF_T>(done), buffer.data(), want, TSK_FS_FILE_READ_FLAG_NONE);
    if (got <= 0) {
      if (step > fs->block_size && fs->block_size > 0) {
        tsk_error_reset();
        step = fs->block_size;
        continue;
      }
      stopped = TakeLibtskError(u"libtsk read nothing more");
      break;
    }
    if (const int writeError = WriteAll(out, buffer.data(), static_cast<size_t>(got))) {
      Close(out);
      Remove(folder, name);
      NoteSaveReason(u"cannot write the file: " + ErrorWords(writeError));
      return ResultOfWriteError(writeError);
    }
    hashed = hashed && hash->Update(buffer.data(), static_cast<size_t>(got));
    done += static_cast<uint64_t>(got);
  }
  tsk_error_reset();
  if (hashed) digest = hash->Finish();
  // The last write is done: nothing changes the time after this.
  SetModified(out, file->meta->mtime);
  if (const int closeError = Close(out)) {
    Remove(folder, name);
    NoteSaveReason(u"cannot write the file: " + ErrorWords(closeError));
    return ResultOfWriteError(closeError);
  }
  if (done < size) {
    NoteSaveReason(u"content stops at byte " + Number(done) + u" of " + Number(size) + u": " + stopped);
    // Nothing read is nothing recovered; a part is kept under the file's name, said so.
    if (done == 0) {
      Remove(folder, name);
      return 0;
    }
  }
  // Read whole, but from chunks the image itself says are damaged.
  std::optional<std::u16string> failed =
      done == size ? FailedSectorsOf(ewf, fs, file, where.attributeType, where.attributeId, size) : std::nullopt;
  // Read whole from an image, but where its map says the drive gave nothing.
  if (done == size && !failed)
    failed = UnreadReason(UnreadContentOf(unread, fs, file, where.attributeType, where.attributeId, size));
  if (failed) NoteSaveReason(*failed);
  if (done == size && !failed) NoteRenaming();
  NoteSaved(folder, name, digest);
  return done == size && !failed ? 1 : kSavePartial;
}

std::vector<PlacedBytes> CarvedPlaces(const carve::CarvedPieces& pieces, uint64_t size) {
  if (pieces.firstPiece == 0) return {{0, pieces.start, size}};
  return {{0, pieces.start, pieces.firstPiece},
          {pieces.firstPiece, pieces.ImageOffset(pieces.firstPiece), size - pieces.firstPiece}};
}

// A carved file: its bytes straight from the image, where the carving found them.
int32_t WriteCarved(TSK_IMG_INFO* image, const CarvedLocation& where, const OutputFolder& folder,
                    const std::u16string& component, const uint8_t* cancel, const EwfImage* ewf,
                    const engine::UnreadAreas* unread) {
  const uint64_t imageSize = image->size > 0 ? static_cast<uint64_t>(image->size) : 0;
  if (where.imageOffset >= imageSize || where.length == 0) {
    NoteSaveReason(u"the carved file lies outside the source");
    return 0;
  }
  const uint64_t size = where.length;
  const uint64_t readable = std::min(size, imageSize - where.imageOffset);
  const carve::CarvedPieces pieces{where.imageOffset, where.firstPiece < size ? where.firstPiece : 0, where.gap};
  const OutputEntry entry = CreateUniqueEntry(component, [&](const std::string& n) {
    if (!folder.Holds(n)) return TooLong();
    return CreateFile(folder, n);
  });
  if (entry.fd < 0) {
    NoteSaveReason(u"cannot create the file: " + ErrorWords(entry.error));
    return ResultOfWriteError(entry.error);
  }
  std::vector<char> buffer(static_cast<size_t>(std::min<uint64_t>(readable, kChunk)));
  std::optional<os::Sha256> hash;
  if (SaveHashing()) hash.emplace();
  bool hashed = hash.has_value();
  uint64_t done = 0;
  std::u16string stopped = u"the image ends";
  while (done < readable) {
    if (KqCancelRequested(cancel)) {
      Close(entry.fd);
      Remove(folder, entry.name);
      NoteSaveReason(u"cancelled");
      return 0;
    }
    const size_t want = static_cast<size_t>(pieces.RunBytes(done, std::min<uint64_t>(readable - done, kChunk)));
    const ssize_t got = tsk_img_read(image, static_cast<TSK_OFF_T>(pieces.ImageOffset(done)), buffer.data(), want);
    if (got <= 0) {
      stopped = TakeLibtskError(u"libtsk read nothing more");
      break;
    }
    if (const int writeError = WriteAll(entry.fd, buffer.data(), static_cast<size_t>(got))) {
      Close(entry.fd);
      Remove(folder, entry.name);
      NoteSaveReason(u"cannot write the file: " + ErrorWords(writeError));
      return ResultOfWriteError(writeError);
    }
    hashed = hashed && hash->Update(buffer.data(), static_cast<size_t>(got));
    done += static_cast<uint64_t>(got);
  }
  tsk_error_reset();
  const std::optional<os::Sha256Digest> digest = hashed ? hash->Finish() : std::nullopt;
  SetModified(entry.fd, where.modified);
  if (const int closeError = Close(entry.fd)) {
    Remove(folder, entry.name);
    NoteSaveReason(u"cannot write the file: " + ErrorWords(closeError));
    return ResultOfWriteError(closeError);
  }
  if (done < size) {
    NoteSaveReason(u"content stops at byte " + Number(done) + u" of " + Number(size) + u": " + stopped);
    if (done == 0) {
      Remove(folder, entry.name);
      return 0;
    }
  }
  std::optional<std::u16string> failed =
      done == size && ewf != nullptr
          ? FailedSectorsReason(CarvedPlaces(pieces, size), ewf->FailedSectors(), ewf->sectorBytes(), true)
          : std::nullopt;
  if (done == size && !failed) failed = UnreadReason(engine::UnreadPartsOf(unread, {{0, where.imageOffset, size}}));
  if (failed) NoteSaveReason(*failed);
  if (done == size && !failed) {
    if (pieces.firstPiece != 0) NoteSaveReason(std::u16string(carve::kTwoPiecesNote));
    NoteRenaming();
  }
  NoteSaved(folder, entry.name, digest);
  return done == size && !failed ? 1 : kSavePartial;
}

// A link keeps its original target: untrusted text, stored as the link's content and
// never followed here.
int32_t SaveLink(TSK_FS_INFO* fs, TSK_FS_FILE* file, const OutputFolder& folder, const std::u16string& component) {
  std::u16string unreadable;
  const std::optional<std::string> target = LinkTarget(fs, file, unreadable);
  if (!target) {
    NoteSaveReason(u"the link's target cannot be read: " + unreadable);
    return 0;
  }
  const OutputEntry entry = CreateUniqueEntry(component, [&](const std::string& n) {
    if (!folder.Holds(n)) return TooLong();
    return symlinkat(target->c_str(), folder.fd(), n.c_str()) == 0 ? 0 : -1;
  });
  if (entry.fd < 0) {
    NoteSaveReason(u"cannot create the symbolic link: " + ErrorWords(entry.error));
    return OutputRefusesLinks(entry.error) ? 0 : ResultOfWriteError(entry.error);
  }
  NoteRenaming();
  NoteSavedPath(folder.path() + entry.name);
  return 1;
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
  ClearLastSave();
  if (sourcePath == nullptr || element == nullptr || element->name == nullptr || outputDirectory == nullptr) {
    NoteSaveReason(u"the save was given no file");
    return 0;
  }
  const std::optional<CarvedLocation> carved = DecodeCarvedLocation(*element);
  const std::optional<FileLocation> where = DecodeLocation(*element);
  if (!where && !carved) {
    NoteSaveReason(u"the object carries no location of this engine");
    return 0;
  }
  thread_local MappedTexts last;
  const std::string& directory = DirectoryOf(last, BoundedText(outputDirectory));
  if (directory.empty()) {
    NoteSaveReason(u"the save was given no folder");
    return 0;
  }
  const std::u16string component = SafeComponent(BoundedText(element->name), ComponentRules::Posix);

  SessionCache::Access access = SessionCache::Instance().Acquire(SourceFileOf(last, BoundedText(sourcePath)));
  SourceSession* session = access.session();
  if (session == nullptr) {
    NoteSaveReason(u"the source cannot be opened");
    return 0;
  }
  if (carved) {
    const OutputFolder folder(directory);
    if (!folder.opened()) {
      NoteSaveReason(u"cannot open the output folder: " + ErrorWords(folder.error()));
      return folder.error() == ELOOP || folder.error() == ENOTDIR ? 0 : ResultOfWriteError(folder.error());
    }
    return WriteCarved(session->image(), *carved, folder, component, cancel, session->ewf(),
                       engine::UnreadAreasOf(session->filePath()).get());
  }
  TSK_FS_INFO* fs = session->FileSystemAt(where->fsOffset);
  if (fs == nullptr || static_cast<uint32_t>(fs->ftype) != where->fsType ||
      where->metaAddress < fs->first_inum || where->metaAddress > fs->last_inum) {
    NoteSaveReason(u"the file's file system is no longer found in the source");
    return 0;
  }
  // The walk's handle when it kept one (a recovery saves each file once: the handle
  // goes with the save), else the meta data loaded now.
  TSK_FS_FILE* file = session->walkedFiles().Take(where->fsOffset, where->metaAddress);
  if (file == nullptr) file = tsk_fs_file_open_meta(fs, nullptr, where->metaAddress);
  if (file == nullptr) {
    NoteSaveReason(u"the file's meta data cannot be read: " + TakeLibtskError(u"unknown error"));
    return 0;
  }
  if (file->meta != nullptr) {
    // libtsk maps a file's blocks up to its size at the first read: a garbage size would
    // have it map billions of blocks the file system cannot have.
    file->meta->size = static_cast<TSK_OFF_T>(HoldableSize(fs, file->meta->size));
  }
  int32_t result = 0;
  const OutputFolder folder(directory);
  if (!folder.opened()) {
    NoteSaveReason(u"cannot open the output folder: " + ErrorWords(folder.error()));
    // A folder that is a link, or no folder, is this save's refusal alone.
    result = folder.error() == ELOOP || folder.error() == ENOTDIR ? 0 : ResultOfWriteError(folder.error());
  } else if (file->meta == nullptr) {
    NoteSaveReason(u"the file has no meta data");
  } else if (file->meta->type == TSK_FS_META_TYPE_REG ||
             (file->meta->type == TSK_FS_META_TYPE_DIR && where->attributeType != 0)) {
    // A folder's own data is one of its named streams.
    result = WriteContent(fs, file, *where, folder, component, cancel, session->ewf(),
                          engine::UnreadAreasOf(session->filePath()).get());
    if (result > 0) {
      if (const std::optional<std::u16string> unchecked = session->uncheckedCopies().Of(where->fsOffset, fs, file))
        AppendSaveReason(*unchecked);
    }
  } else if (file->meta->type == TSK_FS_META_TYPE_LNK) {
    result = SaveLink(fs, file, folder, component);
  } else {
    NoteSaveReason(u"the object is neither a file nor a link");
  }
  tsk_fs_file_close(file);
  return result;
}

}  // namespace salvor::tsk
