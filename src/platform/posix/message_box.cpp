// Message boxes go to standard error, converted to UTF-8 in a fixed buffer with write(2)
// only, so a crash handler may show one.
#include <unistd.h>

#include "platform/message_box_backend.h"

namespace salvor::os {
namespace {

class StderrWriter {
 public:
  ~StderrWriter() { Flush(); }
  void Put(std::u16string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
      char32_t cp = text[i];
      if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (text[++i] - 0xDC00);
      } else if (cp >= 0xD800 && cp <= 0xDFFF) {
        cp = 0xFFFD;
      }
      PutCodePoint(cp);
    }
  }
  void PutAscii(const char* text) {
    while (*text != '\0') Byte(*text++);
  }

 private:
  void PutCodePoint(char32_t cp) {
    if (cp < 0x80) {
      Byte(static_cast<char>(cp));
    } else if (cp < 0x800) {
      Byte(static_cast<char>(0xC0 | (cp >> 6)));
      Byte(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      Byte(static_cast<char>(0xE0 | (cp >> 12)));
      Byte(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      Byte(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      Byte(static_cast<char>(0xF0 | (cp >> 18)));
      Byte(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      Byte(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      Byte(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  void Byte(char c) {
    if (used_ == sizeof buffer_) Flush();
    buffer_[used_++] = c;
  }
  void Flush() {
    size_t done = 0;
    while (done < used_) {
      const ssize_t n = write(STDERR_FILENO, buffer_ + done, used_ - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    used_ = 0;
  }
  char buffer_[512];
  size_t used_ = 0;
};

}  // namespace

void ShowSystemMessageBox(std::u16string_view text, std::u16string_view caption, uint32_t /*style*/) {
  StderrWriter out;
  out.PutAscii("[");
  out.Put(caption);
  out.PutAscii("] ");
  out.Put(text);
  out.PutAscii("\n");
}

}  // namespace salvor::os
