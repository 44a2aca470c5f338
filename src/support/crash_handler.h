// The crash handler: when a failure escapes every handler in the process, a dump is
// written beside the plug-in (or in the log directory's writable fallback), the user is
// told where it is, and the failure goes on to the hook installed before.
//   Windows: the top-level exception filter; a minidump through DBGHELP.DLL.
//   POSIX: a handler of the fatal signals; a text dump of the signal, its addresses,
//   the failing thread's registers and its stack (format in crash_handler.cpp).
// When the dump cannot be written, excdesc.log holds the exception description.
// std::terminate is routed to the same handler: a C++ exception is no structured one.
#pragma once

namespace salvor {

// Installed by the dispatcher's construction, restored at its destruction. The
// directory and the local-time offset are taken here: neither can be computed safely
// inside a signal handler.
void InstallCrashHandler();
void RestoreCrashHandler();

// Tests: the dump counts as not written, so the description file path is taken.
void FailCrashDumpsForTests(bool fail);

}  // namespace salvor
