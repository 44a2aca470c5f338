#include "platform/folder.h"

namespace salvor::os {

// What the folder handle's owner does on every system; opening and closing are each system's.
Folder::~Folder() { Close(); }

Folder::Folder(Folder&& other) noexcept : handle_(other.handle_) { other.handle_ = kClosed; }

Folder& Folder::operator=(Folder&& other) noexcept {
  if (this != &other) {
    Close();
    handle_ = other.handle_;
    other.handle_ = kClosed;
  }
  return *this;
}

}  // namespace salvor::os
