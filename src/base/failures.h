// The three kinds of failure that travel as exceptions inside the plug-in.
// Out of memory is std::bad_alloc. No exception crosses an export or the host callback.
#pragma once
#include <exception>
#include <string>

#include "base/wstring.h"

namespace salvor {

// The user cancelled: logged as "<operation> - User exception was thrown" and raised again.
class UserCancelException : public std::exception {
 public:
  const char* what() const noexcept override { return "user cancellation"; }
};

// A file could not be written (full disk, unwritable file).
class FileErrorException : public std::exception {
 public:
  explicit FileErrorException(WString path = WString(), uint32_t osError = 0, WString reason = WString())
      : path_(std::move(path)), osError_(osError), reason_(std::move(reason)) {}
  const char* what() const noexcept override { return "file error"; }
  const WString& path() const { return path_; }
  uint32_t osError() const { return osError_; }
  // Why, in words for the user ("cannot write into /out: permission denied"); may be empty.
  const WString& reason() const { return reason_; }

 private:
  WString path_;
  uint32_t osError_;
  WString reason_;
};

// Every other failure: one common type with a text.
class CommonException : public std::exception {
 public:
  explicit CommonException(WString text) : text_(std::move(text)), utf8_(text_.ToUtf8()) {}
  const char* what() const noexcept override { return utf8_.c_str(); }
  const WString& text() const { return text_; }

 private:
  WString text_;
  std::string utf8_;
};

}  // namespace salvor
