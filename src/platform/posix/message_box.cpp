// Message boxes go to standard error, converted to UTF-8 in a fixed buffer with write(2)
// only, so a crash handler may show one.
#include <unistd.h>

#include "platform/message_box_backend.h"
#include "platform/utf8_sink.h"

namespace salvor::os {
namespace {

class StderrWriter {
 public:
  ~StderrWriter() { Flush(); }
  void Put(std::u16string_view text) {
    EncodeUtf8(text, [this](char c) { Byte(c); });
  }
  void PutAscii(const char* text) {
    while (*text != '\0') Byte(*text++);
  }

 private:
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
