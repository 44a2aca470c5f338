#include "platform/file.h"

#include <atomic>

#include "platform/file_backend.h"
#include "platform/path.h"

namespace salvor::os {

File::File(File&& other) noexcept : handle_(other.handle_) { other.handle_ = kClosed; }

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Close();
    handle_ = other.handle_;
    other.handle_ = kClosed;
  }
  return *this;
}

File::~File() { Close(); }

namespace {
std::atomic<FreeSpaceAnswer> freeSpaceAnswer{nullptr};
}  // namespace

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
      if (!IsDirectory(ancestor)) CreateDirectory(ancestor);
    }
  }
  if (!IsDirectory(path)) CreateDirectory(path);
  return IsDirectory(path);
}

}  // namespace salvor::os
