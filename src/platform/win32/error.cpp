#include "platform/error.h"

#include <windows.h>

#include "platform/win32/wide.h"

namespace salvor::os {

uint32_t LastSystemError() { return GetLastError(); }

std::u16string SystemErrorMessage(uint32_t code) {
  wchar_t* text = nullptr;
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::u16string out = n != 0 ? win32::FromWide(text, n) : std::u16string();
  if (text != nullptr) LocalFree(text);
  while (!out.empty() && (out.back() == u'\n' || out.back() == u'\r')) out.pop_back();
  return out;
}

bool IsNameRefusedError(uint32_t code) { return code == ERROR_INVALID_NAME; }

}  // namespace salvor::os
