// The result of a file-system call that can fail: its value, or the error that stopped
// it (a portable kind, for callers that decide by it, and the system's own code and
// words, for the user). One shape for every such call, as LLVM's ErrorOr.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace salvor::os {

enum class FsErrorKind {
  Exists,        // something of that name is there already
  InTheWay,      // a file or a link stands where a directory should be
  NotFound,      // a part of the path is missing
  AccessDenied,  // EACCES, EPERM; ERROR_ACCESS_DENIED
  ReadOnly,      // EROFS; ERROR_WRITE_PROTECT
  NoSpace,       // ENOSPC, EDQUOT; ERROR_DISK_FULL, ERROR_DISK_QUOTA_EXCEEDED
  NameTooLong,   // ENAMETOOLONG; ERROR_FILENAME_EXCED_RANGE
  NotADirectory, // a part of the path is not a directory
  Other,         // EIO, EINVAL, EILSEQ, ELOOP …
};

// A failure: its code is never 0, so nothing that failed reads as success.
struct FsError {
  FsErrorKind kind = FsErrorKind::Other;
  uint32_t systemCode = 0;
  std::u16string systemText;  // the system's words, e.g. "Permission denied"
};

template <class T = void>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(FsError error) : state_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }
  // Only on success.
  T& operator*() & { return std::get<0>(state_); }
  const T& operator*() const& { return std::get<0>(state_); }
  T&& operator*() && { return std::get<0>(std::move(state_)); }
  T* operator->() { return &std::get<0>(state_); }
  const T* operator->() const { return &std::get<0>(state_); }
  T value_or(T fallback) const& { return ok() ? std::get<0>(state_) : std::move(fallback); }
  // Only on failure.
  const FsError& error() const { return std::get<1>(state_); }

 private:
  std::variant<T, FsError> state_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(FsError error) : error_(std::move(error)) {}

  bool ok() const { return !error_.has_value(); }
  explicit operator bool() const { return ok(); }
  const FsError& error() const { return *error_; }

 private:
  std::optional<FsError> error_;
};

// The error of the call that just failed on this thread (errno; GetLastError). A call
// that failed without setting one gets a definite code of its own (EIO;
// ERROR_GEN_FAILURE): a failure never reads as success.
FsError LastFsError();
// The same for a code given.
FsError FsErrorOf(uint32_t systemCode);

}  // namespace salvor::os
