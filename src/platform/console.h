// The console a command runs in: whether output goes to a terminal, and the user's
// interrupt (Ctrl-C).
#pragma once

namespace salvor::os {

bool StandardOutputIsTerminal();
// `handler` runs on every interrupt instead of the default ending of the process. It
// runs in a signal handler (POSIX) or on a thread of the system (Windows): it may only
// store to lock-free atomics.
void OnInterrupt(void (*handler)());

}  // namespace salvor::os
