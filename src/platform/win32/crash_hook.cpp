// The crash hook as the top-level exception filter.
#include "platform/crash_hook.h"

#include <windows.h>

#include <atomic>

namespace salvor::os {
namespace {

std::atomic<CrashHandler> handler{nullptr};
std::atomic<LPTOP_LEVEL_EXCEPTION_FILTER> previous{nullptr};
std::atomic<bool> installed{false};

// Runs on the crashing thread. It reports first, then steps aside and raises kCrashHandOnCode so
// that the previous filter or the system gets its turn.
LONG WINAPI Filter(EXCEPTION_POINTERS* pointers) {
  const CrashHandler h = handler.load();
  if (h != nullptr && pointers != nullptr && pointers->ExceptionRecord != nullptr) {
    const EXCEPTION_RECORD& record = *pointers->ExceptionRecord;
    CrashInfo crash{};
    crash.code = record.ExceptionCode;
    crash.address = reinterpret_cast<uintptr_t>(record.ExceptionAddress);
    crash.flags = record.ExceptionFlags;
    crash.signal = 0;
    if (record.ExceptionCode == EXCEPTION_ACCESS_VIOLATION && record.NumberParameters >= 2) {
      // For an access violation element 0 tells the kind of access and element 1 the address
      // touched, hence the check for two parameters.
      crash.faultAddress = static_cast<uintptr_t>(record.ExceptionInformation[1]);
    }
    crash.exceptionPointers = pointers;
    h(crash);
  }
  // With no previous filter this restores the system's default handling, so the
  // exception raised next cannot come back here.
  installed = false;
  SetUnhandledExceptionFilter(previous.load());
  RaiseException(kCrashHandOnCode, 0, 0, nullptr);
  return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

// Our filter must come out first: a second install would otherwise record Filter as its own
// previous filter, and handing on would come back here for ever. The handler is stored before the
// filter goes live.
void InstallCrashHook(CrashHandler newHandler) {
  RemoveCrashHook();
  handler = newHandler;
  previous = SetUnhandledExceptionFilter(Filter);
  installed = true;
}

void RemoveCrashHook() {
  // The exchange lets one caller restore the previous filter; later calls do nothing until the
  // next install.
  if (installed.exchange(false)) SetUnhandledExceptionFilter(previous.load());
}

bool HadPreviousCrashHook() { return previous.load() != nullptr; }

void RaiseFatalError(uint32_t code) {
  RaiseException(code, EXCEPTION_NONCONTINUABLE, 0, nullptr);
  // Reached if the raise comes back; the process then ends with the same code, and the loop keeps
  // this function from returning.
  TerminateProcess(GetCurrentProcess(), code);
  for (;;) {
  }
}

}  // namespace salvor::os
