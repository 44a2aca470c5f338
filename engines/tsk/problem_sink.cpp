#include "problem_sink.h"

#include <tsk/libtsk.h>

#include "platform/utf8.h"

namespace salvor::tsk {

std::string OneLine(std::string_view text) {
  std::string line;
  bool broken = false;  // a line break since the last character kept
  for (const char c : text) {
    if (c == '\n' || c == '\r') {
      broken = true;
      while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
      continue;
    }
    if (broken) {
      if (c == ' ' || c == '\t') continue;
      if (c != ')' && !line.empty()) line += ' ';
      broken = false;
    }
    line += c;
  }
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
  return line;
}

std::u16string TakeLibtskError(std::u16string_view fallback) {
  // tsk_error_get() gives an empty text when no error is set.
  const char* text = tsk_error_get_errno() != 0 ? tsk_error_get() : nullptr;
  const std::string line = text != nullptr ? OneLine(text) : std::string();
  std::u16string words = !line.empty() ? Utf8ToUtf16(line) : std::u16string(fallback);
  tsk_error_reset();
  return words;
}

}  // namespace salvor::tsk
