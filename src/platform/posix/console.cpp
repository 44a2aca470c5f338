#include "platform/console.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>

namespace salvor::os {
namespace {
std::atomic<void (*)(Interrupt)> interruptHandler{nullptr};

void OnSignal(int number) {
  const Interrupt kind = number == SIGTERM ? Interrupt::Terminate : number == SIGHUP ? Interrupt::HangUp : Interrupt::CtrlC;
  if (auto handler = interruptHandler.load()) handler(kind);
}
}  // namespace

bool StandardOutputIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

int TerminalColumns() {
  struct winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

void OnInterrupt(void (*handler)(Interrupt)) {
  interruptHandler.store(handler);
  struct sigaction action{};
  action.sa_handler = &OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int number : {SIGINT, SIGTERM, SIGHUP}) sigaction(number, &action, nullptr);
}

}  // namespace salvor::os
