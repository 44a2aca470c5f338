#include "platform/console.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <io.h>

namespace salvor::os {
namespace {
std::atomic<void (*)(Interrupt)> interruptHandler{nullptr};

BOOL WINAPI OnConsoleControl(DWORD event) {
  // Closing the console ends the process as soon as a handler returns: only the keys.
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  if (auto handler = interruptHandler.load()) handler(Interrupt::CtrlC);
  return TRUE;
}
}  // namespace

bool StandardOutputIsTerminal() { return _isatty(_fileno(stdout)) != 0; }

int TerminalColumns() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info)) return 0;
  // Both edges are inclusive: Left 0 and Right 119 make 120 columns.
  return info.srWindow.Right - info.srWindow.Left + 1;
}

void OnInterrupt(void (*handler)(Interrupt)) {
  interruptHandler.store(handler);
  SetConsoleCtrlHandler(&OnConsoleControl, TRUE);
}

}  // namespace salvor::os
