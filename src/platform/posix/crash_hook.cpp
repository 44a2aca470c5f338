// The crash hook as a handler of the fatal signals. The handler's state is plain
// atomics, set before the signals are taken over.
#include "platform/crash_hook.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

#include "platform/crash_context.h"
#include "platform/posix/crash_clock.h"

namespace salvor::os {
namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr size_t kCount = sizeof kSignals / sizeof kSignals[0];

std::atomic<CrashHandler> handler{nullptr};
struct sigaction previous[kCount];
std::atomic<bool> installed{false};
std::atomic<bool> hadPrevious{false};

uint32_t CodeOf(int signal, int code) {
  switch (signal) {
    case SIGSEGV: return 0xC0000005;  // access violation
    case SIGBUS: return 0xC0000006;   // in-page error
    case SIGILL: return 0xC000001D;   // illegal instruction
    case SIGABRT: return 0x40000015;  // fatal application exit
    case SIGFPE:
      switch (code) {
        case FPE_INTDIV: return 0xC0000094;
        case FPE_INTOVF: return 0xC0000095;
        case FPE_FLTDIV: return 0xC000008E;
        case FPE_FLTOVF: return 0xC0000091;
        case FPE_FLTUND: return 0xC0000093;
        case FPE_FLTRES: return 0xC000008F;
        default: return 0xC0000090;  // invalid operation
      }
    default: return 0;
  }
}

uintptr_t InstructionOf(const CrashInfo& crash) {
  CrashRegister registers[kMaxCrashRegisters];
  return CrashRegisters(crash, registers) > 0 ? static_cast<uintptr_t>(registers[0].value) : 0;
}

void RestorePrevious() {
  if (!installed.exchange(false)) return;
  for (size_t i = 0; i < kCount; ++i) sigaction(kSignals[i], &previous[i], nullptr);
}

void OnSignal(int signal, siginfo_t* info, void* context) {
  const CrashHandler h = handler.load();
  if (h != nullptr && installed.load()) {
    const bool fault = signal == SIGSEGV || signal == SIGBUS;
    CrashInfo crash{};
    crash.code = CodeOf(signal, info != nullptr ? info->si_code : 0);
    crash.context = context;
    crash.address = InstructionOf(crash);
    crash.flags = info != nullptr ? static_cast<uint32_t>(info->si_code) : 0;
    crash.signal = signal;
    crash.faultAddress = fault && info != nullptr ? reinterpret_cast<uintptr_t>(info->si_addr) : 0;
    crash.exceptionPointers = info;
    h(crash);
  }
  RestorePrevious();
  // Pending until this handler returns; a fault would also recur on return, now
  // meeting the previous handler.
  raise(signal);
}

}  // namespace

void InstallCrashHook(CrashHandler newHandler) {
  posix::CaptureUtcOffsetForCrashes();
  RemoveCrashHook();
  handler = newHandler;
  struct sigaction action{};
  action.sa_sigaction = OnSignal;
  // On an alternate stack where a thread has one, so a stack overflow reaches it too.
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  bool any = false;
  for (size_t i = 0; i < kCount; ++i) {
    sigaction(kSignals[i], &action, &previous[i]);
    const bool own = (previous[i].sa_flags & SA_SIGINFO) == 0 ? previous[i].sa_handler != SIG_DFL
                                                              : previous[i].sa_sigaction != nullptr;
    any = any || own;
  }
  hadPrevious = any;
  installed = true;
}

void RemoveCrashHook() { RestorePrevious(); }

bool HadPreviousCrashHook() { return hadPrevious; }

void RaiseFatalError(uint32_t /*code*/) {
  raise(SIGABRT);
  _exit(128 + SIGABRT);  // SIGABRT ignored or handled and returned: end anyway
}

}  // namespace salvor::os
