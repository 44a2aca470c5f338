// A modal message box with an OK button: MessageBoxW on Windows, standard error on POSIX.
// A hook, when installed, receives the box instead, on both targets, so no dialog ever
// blocks a test. Safe to call from a crash handler: nothing allocates on the way to the
// hook or to standard error.
#pragma once
#include <cstdint>
#include <string_view>

namespace salvor::os {

inline constexpr uint32_t kMessageBoxIconError = 0x10;  // MB_ICONERROR

using MessageBoxHook = void (*)(void* context, std::u16string_view text, std::u16string_view caption, uint32_t style);

void ShowMessageBox(std::u16string_view text, std::u16string_view caption, uint32_t style = 0);

// Installs a hook (null removes it).
void SetMessageBoxHook(MessageBoxHook hook, void* context);

}  // namespace salvor::os
