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

Result<> CreateDirectory(std::u16string_view path) {
  if (const CreateDirectoryAnswer answer = createDirectoryAnswer.load()) {
    Result<> refused = answer(path);
    if (!refused) return refused;
  }
  return MakeDirectory(path, false);
}

Result<> CreatePrivateDirectory(std::u16string_view path) { return MakeDirectory(path, true); }

void OverrideCreateDirectory(CreateDirectoryAnswer answer) { createDirectoryAnswer.store(answer); }

Result<bool> UseOrCreateDirectory(std::u16string_view path) {
  Result<> made = CreateDirectory(path);
  if (made) return true;
  if (made.error().kind != FsErrorKind::Exists) return made.error();
  if (IsPlainDirectory(path)) return false;
  return FsError{FsErrorKind::InTheWay, made.error().systemCode, u"a file or link of that name is in the way"};
}

Result<uint64_t> FreeSpace(std::u16string_view directory) {
  if (const FreeSpaceAnswer answer = freeSpaceAnswer.load()) return answer(directory);
  return MeasuredFreeSpace(directory);
}

void OverrideFreeSpace(FreeSpaceAnswer answer) { freeSpaceAnswer.store(answer); }

bool PathExists(std::u16string_view path) { return FileAttributes(path) != kInvalidAttributes; }

bool IsDirectory(std::u16string_view path) {
  const uint32_t attributes = FileAttributes(path);
  return attributes != kInvalidAttributes && (attributes & kAttributeDirectory) != 0;
}

Result<> CreateDirectories(std::u16string_view path) {
  while (!path.empty() && IsPathSeparator(path.back())) path.remove_suffix(1);
  // Each ancestor in turn, after a "\\?\" prefix (which is no directory); those that
  // cannot be made (a drive, a share) simply fail, and only the result counts.
  const size_t first = path.size() - WithoutLongPathPrefix(path).size() + 1;
  for (size_t i = first; i < path.size(); ++i) {
    if (IsPathSeparator(path[i]) && !IsPathSeparator(path[i - 1])) {
      const std::u16string_view ancestor = path.substr(0, i);
      // A drive or a share cannot be made and need not be: the end decides.
      if (!IsDirectory(ancestor)) (void)CreateDirectory(ancestor);
    }
  }
  if (IsDirectory(path)) return {};  // an empty path fails below, in the system's own words
  Result<> made = CreateDirectory(path);
  if (made || IsDirectory(path)) return {};
  return made;
}

}  // namespace salvor::os
