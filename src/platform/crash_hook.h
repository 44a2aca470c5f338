// The process's top-level crash hook: SetUnhandledExceptionFilter on Windows; on POSIX a
// handler of SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT.
//
// The installed handler runs on the failing thread while the others go on. When it
// returns, the hook puts the previous hook back and hands the failure on: Windows raises
// the exception kCrashHandOnCode, POSIX raises the signal again; either way the previous
// hook or the system's default handling ends the process. On POSIX the handler runs in
// a signal handler and may make async-signal-safe calls only (crash_io.h offers file
// output, message_box.h the message box).
#pragma once
#include <cstdint>

namespace salvor::os {

inline constexpr uint32_t kCrashHandOnCode = 0xDEADBEEF;

struct CrashInfo {
  // The exception code; POSIX: the Windows code nearest the signal (access violation
  // 0xC0000005 for SIGSEGV, in-page error 0xC0000006 for SIGBUS, illegal instruction
  // 0xC000001D, the divide and floating-point codes for SIGFPE, fatal application exit
  // 0x40000015 for SIGABRT).
  uint32_t code;
  uintptr_t address;       // the instruction that failed
  uint32_t flags;          // the exception flags; POSIX: the signal's si_code
  int signal;              // POSIX: the signal number; 0 on Windows
  uintptr_t faultAddress;  // the data address of an access fault, else 0
  // Windows: the EXCEPTION_POINTERS the system passed (for MiniDumpWriteDump).
  // POSIX: the siginfo_t of the signal.
  void* exceptionPointers;
  // POSIX: the ucontext_t of the signal, read through crash_context.h; null on Windows,
  // where the minidump holds the context.
  void* context;
};

using CrashHandler = void (*)(const CrashInfo& info);

// Installs `handler`, keeping the hook that was installed before (see HadPreviousCrashHook).
void InstallCrashHook(CrashHandler handler);
// Puts the previous hook back (also done after a crash).
void RemoveCrashHook();
// Whether a previous top-level hook existed when InstallCrashHook ran.
bool HadPreviousCrashHook();

// Ends the process through the crash hook with a failure of this code (std::terminate
// uses it: a C++ exception is no structured exception). Windows: a non-continuable
// exception of the code; POSIX: SIGABRT.
[[noreturn]] void RaiseFatalError(uint32_t code);

}  // namespace salvor::os
