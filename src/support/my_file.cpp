/*
 * Reads a file's size and times through a read proxy. The constructor picks the proxy and opens
 * the handle, the queries test that handle first, and the destructor closes it. A failed open
 * throws nothing; callers learn of it from IsOpen.
 */
#include "support/my_file.h"

#include "base/wformat.h"
#include "platform/sync.h"

namespace salvor {

CMyFile::CMyFile(const WString& path) : name_(path), proxy_(CreateReadProxy(path.c_str())) {
  // handle_ stays invalid here, so a valid handle implies a proxy and the queries need to test
  // only IsOpen.
  if (!proxy_) return;
  auto open = [&] {
    return proxy_->Open(name_.c_str(), kGenericRead, kFileShareRead | kFileShareWrite, nullptr, kOpenExisting,
                        kFileFlagRandomAccess, 0);
  };
  handle_ = open();
  if (handle_ == kInvalidProxyHandle) {
    // A file another program holds for a moment: one more try.
    os::SleepMs(10);
    handle_ = open();
  }
}

CMyFile::~CMyFile() {
  if (proxy_ && IsOpen()) proxy_->Close(handle_);
}

uint64_t CMyFile::Size() {
  if (!IsOpen()) return 0;
  uint32_t high = 0;
  const uint32_t low = proxy_->GetSize(handle_, &high);
  // The cast must come before the shift, as a 32-bit value cannot be shifted by 32. High 1 and low
  // 5 give 4294967301.
  return static_cast<uint64_t>(high) << 32 | low;
}

WString GroupedDigits(uint64_t value, char16_t separator) {
  std::u16string digits;
  int n = 0;
  // Runs at least once, so 0 gives "0". A separator goes in only when another digit follows, so
  // none ever leads: 123456 gives 123,456.
  do {
    if (n > 0 && n % 3 == 0) digits.insert(digits.begin(), separator);
    digits.insert(digits.begin(), static_cast<char16_t>(u'0' + value % 10));
    value /= 10;
    ++n;
  } while (value != 0);
  return WString(std::u16string_view(digits));
}

WString CMyFile::SizeText(uint64_t divisor, char16_t separator) {
  const uint64_t size = Size();
  if (divisor == 0) return size == 0 ? WString(u"0.00") : GroupedDigits(size, separator);
  const uint64_t quotient = size / divisor;
  // Size 512 with divisor 1024 gives "0.50"; size 1536 gives "1", the fraction dropped.
  if (quotient == 0) return WFormat(u"%4.2f", static_cast<double>(size) / static_cast<double>(divisor));
  return GroupedDigits(quotient, separator);
}

namespace {

os::FileTime ToLocal(os::FileTime utc) {
  os::FileTime local = 0;
  // 0 marks an unknown time and must stay 0, not be shifted by the zone offset.
  if (utc == 0 || !os::FileTimeToLocalFileTime(utc, &local)) return 0;
  return local;
}

}  // namespace

os::FileTimes CMyFile::UtcTimes() { return IsOpen() ? proxy_->Times(handle_) : os::FileTimes{}; }

os::FileTime CMyFile::CreationTime() { return ToLocal(UtcTimes().creation); }
os::FileTime CMyFile::LastAccessTime() { return ToLocal(UtcTimes().lastAccess); }
os::FileTime CMyFile::LastWriteTime() { return ToLocal(UtcTimes().lastWrite); }

}  // namespace salvor
