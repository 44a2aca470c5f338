// The console a command runs in: whether output goes to a terminal, how wide it is, and
// the user's interrupt (Ctrl-C).
#pragma once

namespace salvor::os {

bool StandardOutputIsTerminal();
// The width in columns of the terminal standard output goes to; 0 when it is none or
// the system does not say.
int TerminalColumns();
// What asked the command to end: the user's Ctrl-C (Ctrl-Break on Windows), the system or
// a supervisor (SIGTERM), or the terminal that went away (SIGHUP).
enum class Interrupt { CtrlC, Terminate, HangUp };
// `handler` runs on every interrupt instead of the default ending of the process. It
// runs in a signal handler (POSIX) or on a thread of the system (Windows): it may only
// store to lock-free atomics.
void OnInterrupt(void (*handler)(Interrupt));

}  // namespace salvor::os
