#include "platform/error.h"

#include <string.h>

#include <cerrno>

#include "platform/utf8.h"

namespace salvor::os {

uint32_t LastSystemError() { return static_cast<uint32_t>(errno); }

std::u16string SystemErrorMessage(uint32_t code) {
  char buffer[256] = {};
  // The GNU form returns the text, which may or may not be the buffer.
  const char* text = strerror_r(static_cast<int>(code), buffer, sizeof buffer);
  return text != nullptr ? Utf8ToUtf16(text) : std::u16string();
}

bool IsNameRefusedError(uint32_t code) { return code == EINVAL || code == EILSEQ; }

}  // namespace salvor::os
