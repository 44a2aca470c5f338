/*
 * Answers whether standard output is a terminal and how wide it is, and routes SIGINT to one
 * replaceable handler.
 */
#include "platform/console.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>

namespace salvor::os {
namespace {
std::atomic<void (*)()> interruptHandler{nullptr};

void OnSigint(int) {
  if (auto handler = interruptHandler.load()) handler();
}
}  // namespace

bool StandardOutputIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

int TerminalColumns() {
  struct winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

void OnInterrupt(void (*handler)()) {
  // Stored before the signal is taken over, so the first SIGINT already finds it; a null handler
  // makes SIGINT do nothing.
  interruptHandler.store(handler);
  struct sigaction action{};
  action.sa_handler = &OnSigint;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
}

}  // namespace salvor::os
