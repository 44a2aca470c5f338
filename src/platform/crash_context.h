// What a crash handler may read of the failing thread: its general registers and its
// stack. Both work inside a signal handler: no heap, no locks, and memory is copied by
// the kernel, which reports an unreadable page instead of faulting on it.
// Windows: the minidump holds the context and the stack, so neither is offered there.
#pragma once
#include <cstddef>
#include <cstdint>

namespace salvor::os {

struct CrashInfo;

struct CrashRegister {
  const char* name;  // lower case, as the architecture's manuals write it
  uint64_t value;
};

// The most registers any architecture gives (aarch64: x0-x30, sp, pc, pstate).
inline constexpr size_t kMaxCrashRegisters = 34;

// The general registers of the crash's context into `out`, the instruction pointer
// first; their count. 0 when the context holds none (Windows, an unknown architecture).
[[nodiscard]] size_t CrashRegisters(const CrashInfo& crash, CrashRegister (&out)[kMaxCrashRegisters]);
// The stack pointer of the crash's context; 0 when unknown.
[[nodiscard]] uintptr_t CrashStackPointer(const CrashInfo& crash);
// Copies up to `size` bytes from `address` of this process into `buffer`, stopping at
// the first unreadable byte; the count copied. Never faults.
[[nodiscard]] size_t CrashReadMemory(uintptr_t address, void* buffer, size_t size);

}  // namespace salvor::os
