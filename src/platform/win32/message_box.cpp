#include <windows.h>

#include "platform/message_box_backend.h"

namespace salvor::os {
namespace {

// Zero-terminated copy without the heap (a crash handler may call this); longer texts
// are cut.
template <size_t N>
void Copy(std::u16string_view text, wchar_t (&out)[N]) {
  const size_t n = text.size() < N - 1 ? text.size() : N - 1;
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<wchar_t>(text[i]);
  out[n] = L'\0';
}

}  // namespace

void ShowSystemMessageBox(std::u16string_view text, std::u16string_view caption, uint32_t style) {
  static thread_local wchar_t wideText[8192];
  static thread_local wchar_t wideCaption[512];
  Copy(text, wideText);
  Copy(caption, wideCaption);
  MessageBoxW(nullptr, wideText, wideCaption, MB_OK | style);
}

}  // namespace salvor::os
