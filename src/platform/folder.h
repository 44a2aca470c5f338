// A folder opened once to make files in it: every name is made relative to the folder
// opened (POSIX: openat; Windows: NtCreateFile under the folder's handle), as a new file
// and never through a link, so the folder stays the one opened even when its path is
// changed under it. A folder that is itself a link is refused.
#pragma once
#include <cstdint>
#include <string_view>

#include "platform/file.h"
#include "platform/fs_result.h"

namespace salvor::os {

class Folder {
 public:
  Folder() = default;
  ~Folder();
  Folder(Folder&& other) noexcept;
  Folder& operator=(Folder&& other) noexcept;
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;

  // InTheWay for a link or a file at `path`; NotFound when nothing is there.
  [[nodiscard]] static Result<Folder> Open(std::u16string_view path);

  bool IsOpen() const { return handle_ != kClosed; }
  // A new file of that name (one component, escaped characters as the system's names
  // carry them) open for writing: Exists when the name is taken, by a link too.
  [[nodiscard]] Result<File> CreateNewFile(std::u16string_view name);
  // Removes the file of that name (not followed when it is a link).
  [[nodiscard]] Result<> RemoveFile(std::u16string_view name);

 private:
  static constexpr intptr_t kClosed = -1;
  void Close();
  intptr_t handle_ = kClosed;
};

}  // namespace salvor::os
