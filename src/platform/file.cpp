#include "platform/file.h"

#include <atomic>

#include "platform/file_backend.h"
#include "platform/path.h"

namespace salvor::os {

File::File(File&& other) noexcept : handle_(other.handle_) { other.handle_ = kClosed; }

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    (void)Close();  // as the destructor: a caller that must know closes before
    handle_ = other.handle_;
    other.handle_ = kClosed;
  }
  return *this;
}

// A destructor cannot report: a caller whose writes must be known good closes first.
File::~File() { (void)Close(); }

namespace {
std::atomic<FreeSpaceAnswer> freeSpaceAnswer{nullptr};
std::atomic<CreateDirectoryAnswer> createDirectoryAnswer{nullptr};
}  // namespace

FsResult CreateDirectory(std::u16string_view path) {
  if (const CreateDirectoryAnswer answer = createDirectoryAnswer.load()) {
    FsResult refused = answer(path);
    if (!refused.ok()) return refused;
  }
  return MakeDirectory(path, false);
}

FsResult CreatePrivateDirectory(std::u16string_view path) { return MakeDirectory(path, true); }

void OverrideCreateDirectory(CreateDirectoryAnswer answer) { createDirectoryAnswer.store(answer); }

DirectoryUse UseOrCreateDirectory(std::u16string_view path) {
  FsResult made = CreateDirectory(path);
  if (made.ok()) return {std::move(made), true};
  if (made.error != FsErrorKind::Exists) return {std::move(made), false};
  if (IsPlainDirectory(path)) return {FsResult{}, false};
  return {FsResult{FsErrorKind::InTheWay, made.systemCode, u"a file or link of that name is in the way"}, false};
}

std::optional<uint64_t> FreeSpace(std::u16string_view directory) {
  if (const FreeSpaceAnswer answer = freeSpaceAnswer.load()) return answer(directory);
  return MeasuredFreeSpace(directory);
}

void OverrideFreeSpace(FreeSpaceAnswer answer) { freeSpaceAnswer.store(answer); }

bool PathExists(std::u16string_view path) { return FileAttributes(path) != kInvalidAttributes; }

bool IsDirectory(std::u16string_view path) {
  const uint32_t attributes = FileAttributes(path);
  return attributes != kInvalidAttributes && (attributes & kAttributeDirectory) != 0;
}

bool CreateDirectories(std::u16string_view path) {
  while (!path.empty() && IsPathSeparator(path.back())) path.remove_suffix(1);
  if (path.empty()) return false;
  // Each ancestor in turn, after a "\\?\" prefix (which is no directory); those that
  // cannot be made (a drive, a share) simply fail, and only the result counts.
  const size_t first = path.size() - WithoutLongPathPrefix(path).size() + 1;
  for (size_t i = first; i < path.size(); ++i) {
    if (IsPathSeparator(path[i]) && !IsPathSeparator(path[i - 1])) {
      const std::u16string_view ancestor = path.substr(0, i);
      // A drive or a share cannot be made and need not be: the end decides.
      if (!IsDirectory(ancestor) && !CreateDirectory(ancestor)) continue;
    }
  }
  if (IsDirectory(path)) return true;
  return CreateDirectory(path).ok() || IsDirectory(path);
}

}  // namespace salvor::os
