#include "problem_sink.h"

#include <tsk/libtsk.h>

#include "platform/utf8.h"

namespace salvor::tsk {

std::u16string TakeLibtskError(std::u16string_view fallback) {
  // tsk_error_get() gives an empty text when no error is set.
  const char* text = tsk_error_get_errno() != 0 ? tsk_error_get() : nullptr;
  std::u16string words = text != nullptr && text[0] != 0 ? Utf8ToUtf16(text) : std::u16string(fallback);
  tsk_error_reset();
  return words;
}

}  // namespace salvor::tsk
