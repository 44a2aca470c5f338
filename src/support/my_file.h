// CMyFile: the plug-in's reader of one file, through the read proxy its name chooses.
// The parts this plug-in uses: opening (one retry after 10 ms), size, size text and the
// file's times in local time.
#pragma once
#include <cstdint>
#include <memory>

#include "base/wstring.h"
#include "platform/clock.h"
#include "support/read_proxy.h"

namespace salvor {

class CMyFile {
 public:
  explicit CMyFile(const WString& path);
  ~CMyFile();
  CMyFile(const CMyFile&) = delete;
  CMyFile& operator=(const CMyFile&) = delete;

  bool IsOpen() const { return handle_ != kInvalidProxyHandle; }
  // 0 without a handle.
  uint64_t Size();
  // divisor 0: the size with `separator` between groups of three digits ("0.00" for 0);
  // otherwise the quotient the same way, or "%4.2f" of the division when it is 0.
  WString SizeText(uint64_t divisor, char16_t separator);
  // The file's times in local time; 0 when one cannot be read.
  os::FileTime CreationTime();
  os::FileTime LastAccessTime();
  os::FileTime LastWriteTime();

  const WString& name() const { return name_; }

 private:
  os::FileTimes UtcTimes();

  WString name_;
  std::unique_ptr<IReadProxy> proxy_;
  ProxyHandle handle_ = kInvalidProxyHandle;
};

// Decimal digits with `separator` between groups of three, counted from the right.
WString GroupedDigits(uint64_t value, char16_t separator);

}  // namespace salvor
