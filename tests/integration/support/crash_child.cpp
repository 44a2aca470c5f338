// A process that crashes on purpose with the crash handler installed:
//   crash_child segv        an access violation
//   crash_child nodump      the same, with the dump counted as not written
//   crash_child terminate   an exception that nothing catches
//   crash_child olddbghelp  an access violation beside a DBGHELP.DLL without MiniDumpWriteDump
//   crash_child nodbghelp   an access violation where no DBGHELP.DLL can be loaded
// Message boxes go to standard error as "MESSAGE <style>: <text>" lines ending in "|END".
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string_view>

#include "platform/message_box.h"
#include "support/crash_handler.h"

namespace {

void CaptureMessage(void*, std::u16string_view text, std::u16string_view, uint32_t style) {
  char line[8192];
  size_t n = static_cast<size_t>(std::snprintf(line, sizeof line, "MESSAGE %u: ", style));
  for (char16_t c : text)
    if (n + 8 < sizeof line) line[n++] = c < 0x80 ? static_cast<char>(c) : '?';
  std::memcpy(line + n, "|END\n", 5);
  std::fwrite(line, 1, n + 5, stderr);
  std::fflush(stderr);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view mode = argc > 1 ? argv[1] : "segv";
  salvor::os::SetMessageBoxHook(&CaptureMessage, nullptr);
  salvor::FailCrashDumpsForTests(mode == "nodump");
  salvor::InstallCrashHandler();
  if (mode == "terminate") throw std::runtime_error("nobody catches this");
  // A low address no process maps (not null, which the undefined-behaviour sanitizer
  // would stop at before the fault).
  volatile uintptr_t lowAddress = 16;
  *reinterpret_cast<volatile int*>(lowAddress) = 42;
  std::fputs("still running\n", stderr);
  return 0;
}
