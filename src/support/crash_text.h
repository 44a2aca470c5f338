// The texts of the crash handler, built in fixed buffers without allocating: the
// handler may run in a signal handler, where only async-signal-safe work is allowed.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/clock.h"

namespace salvor {

// A zero-terminated text of at most N - 1 characters; what does not fit is cut.
template <typename Char, size_t N>
class BasicFixedText {
 public:
  BasicFixedText() { chars_[0] = 0; }
  void Append(std::basic_string_view<Char> text) {
    for (Char c : text) Put(c);
  }
  // Decimal with at least `digits` digits (zero-padded).
  void AppendDecimal(uint64_t value, int digits = 1) { AppendNumber(value, 10, digits, false); }
  void AppendHex(uint64_t value, bool upper) { AppendNumber(value, 16, 1, upper); }
  const Char* c_str() const { return chars_; }
  size_t length() const { return length_; }
  std::basic_string_view<Char> view() const { return {chars_, length_}; }

 private:
  void Put(Char c) {
    if (length_ + 1 < N) {
      chars_[length_++] = c;
      chars_[length_] = 0;
    }
  }
  void AppendNumber(uint64_t value, unsigned base, int digits, bool upper) {
    Char reversed[24];
    int count = 0;
    do {
      const unsigned d = static_cast<unsigned>(value % base);
      reversed[count++] = static_cast<Char>(d < 10 ? '0' + d : (upper ? 'A' : 'a') + d - 10);
      value /= base;
    } while (value != 0 && count < 24);
    while (count < digits && count < 24) reversed[count++] = '0';
    while (count > 0) Put(reversed[--count]);
  }
  Char chars_[N];
  size_t length_ = 0;
};

template <size_t N>
using FixedText = BasicFixedText<char16_t, N>;
using CrashPath = FixedText<4096>;
using CrashMessage = FixedText<6144>;

// directory + "crashdump_yyyy.mm.dd_hh.mm.ss.dmp" for the local time of the crash.
void ComposeCrashDumpPath(std::u16string_view directory, const os::SystemTime& local, CrashPath& path);
// directory + "excdesc.log".
void ComposeDescriptionPath(std::u16string_view directory, CrashPath& path);
// "Exception:\nCode=0x%X\nAddress=0x%X\nFlags=0x%x"; the address with all its digits.
void ComposeExceptionDescription(uint32_t code, uintptr_t address, uint32_t flags, CrashMessage& text);

}  // namespace salvor
