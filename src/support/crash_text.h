// The texts of the crash handler, built in fixed buffers without allocating: the
// handler may run in a signal handler, where only async-signal-safe work is allowed.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/clock.h"

namespace salvor {

// A zero-terminated text of at most N - 1 characters; what does not fit is cut.
template <size_t N>
class FixedText {
 public:
  FixedText() { chars_[0] = 0; }
  void Append(std::u16string_view text) {
    for (char16_t c : text) Put(c);
  }
  // Decimal with at least `digits` digits (zero-padded).
  void AppendDecimal(uint64_t value, int digits = 1) { AppendNumber(value, 10, digits, false); }
  void AppendHex(uint64_t value, bool upper) { AppendNumber(value, 16, 1, upper); }
  const char16_t* c_str() const { return chars_; }
  size_t length() const { return length_; }
  std::u16string_view view() const { return {chars_, length_}; }

 private:
  void Put(char16_t c) {
    if (length_ + 1 < N) {
      chars_[length_++] = c;
      chars_[length_] = 0;
    }
  }
  void AppendNumber(uint64_t value, unsigned base, int digits, bool upper) {
    char16_t reversed[24];
    int count = 0;
    do {
      const unsigned d = static_cast<unsigned>(value % base);
      reversed[count++] = static_cast<char16_t>(d < 10 ? u'0' + d : (upper ? u'A' : u'a') + d - 10);
      value /= base;
    } while (value != 0 && count < 24);
    while (count < digits && count < 24) reversed[count++] = u'0';
    while (count > 0) Put(reversed[--count]);
  }
  char16_t chars_[N];
  size_t length_ = 0;
};

using CrashPath = FixedText<1024>;
using CrashMessage = FixedText<2048>;

// directory + "crashdump_yyyy.mm.dd_hh.mm.ss.dmp" for the local time of the crash.
void ComposeCrashDumpPath(std::u16string_view directory, const os::SystemTime& local, CrashPath& path);
// directory + "excdesc.log".
void ComposeDescriptionPath(std::u16string_view directory, CrashPath& path);
// "Exception:\nCode=0x%X\nAddress=0x%X\nFlags=0x%x"; the address with all its digits.
void ComposeExceptionDescription(uint32_t code, uintptr_t address, uint32_t flags, CrashMessage& text);

}  // namespace salvor
