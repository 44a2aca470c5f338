// The registers come from the signal's ucontext_t. Memory is copied with
// process_vm_readv on the own process; where that call is refused (a seccomp filter,
// an old kernel), through a pipe: write() of an unreadable source fails with EFAULT.
#include "platform/crash_context.h"

#include <sys/uio.h>
#include <ucontext.h>
#include <unistd.h>

#include <cerrno>

#include "platform/crash_hook.h"

namespace salvor::os {
namespace {

const ucontext_t* ContextOf(const CrashInfo& crash) { return static_cast<const ucontext_t*>(crash.context); }

// Copies that never cross a page: a page is readable or not as a whole.
constexpr size_t kPage = 4096;

// Returns how many leading bytes were copied. An unreadable address makes the call fail with an
// error instead of raising a second signal in the crash handler.
size_t ReadWithProcessVm(uintptr_t address, char* buffer, size_t size, bool& refused) {
  size_t done = 0;
  while (done < size) {
    const uintptr_t at = address + done;
    // The first chunk runs to the end of its page: 100 bytes at 0x1FF0 are copied as 16 and then
    // 84, so an unreadable second page still leaves the first 16.
    size_t chunk = kPage - at % kPage;
    if (chunk > size - done) chunk = size - done;
    iovec local{buffer + done, chunk};
    iovec remote{reinterpret_cast<void*>(at), chunk};
    const ssize_t n = process_vm_readv(getpid(), &local, 1, &remote, 1, 0);
    if (n < 0) {
      // Only a refusal before the first byte counts, because the pipe route starts over from the
      // beginning. Other errors, such as EFAULT, mean the memory itself cannot be read, and the
      // pipe would not help.
      refused = done == 0 && (errno == ENOSYS || errno == EPERM);
      break;
    }
    done += static_cast<size_t>(n);
    if (static_cast<size_t>(n) < chunk) break;
  }
  return done;
}

// The kernel copies each chunk from the address into the pipe, and it is read back into the buffer
// before the next write. The pipe is therefore empty at each write, and a chunk of at most one
// page does not block.
size_t ReadThroughPipe(uintptr_t address, char* buffer, size_t size) {
  int fds[2];
  if (pipe(fds) != 0) return 0;
  size_t done = 0;
  while (done < size) {
    const uintptr_t at = address + done;
    size_t chunk = kPage - at % kPage;
    if (chunk > size - done) chunk = size - done;
    // A pipe takes at least one page at once, so the write is whole or fails.
    if (write(fds[1], reinterpret_cast<const void*>(at), chunk) != static_cast<ssize_t>(chunk)) break;
    size_t got = 0;
    while (got < chunk) {
      const ssize_t n = read(fds[0], buffer + done + got, chunk - got);
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    done += got;
    if (got < chunk) break;
  }
  close(fds[0]);
  close(fds[1]);
  return done;
}

}  // namespace

// The instruction pointer must stay first in each list: the crash hook takes registers[0] as the
// crash address. On a processor without a branch here the count is 0.
size_t CrashRegisters(const CrashInfo& crash, CrashRegister (&out)[kMaxCrashRegisters]) {
  const ucontext_t* uc = ContextOf(crash);
  if (uc == nullptr) return 0;
  size_t count = 0;
  [[maybe_unused]] const auto add = [&](const char* name, uint64_t value) {
    // Registers beyond the array's capacity are dropped rather than written past its end.
    if (count < kMaxCrashRegisters) out[count++] = {name, value};
  };
#if defined(__x86_64__)
  const auto& g = uc->uc_mcontext.gregs;
  constexpr struct {
    const char* name;
    int index;
  } kRegs[] = {{"rip", REG_RIP}, {"rsp", REG_RSP}, {"rbp", REG_RBP}, {"rax", REG_RAX}, {"rbx", REG_RBX},
               {"rcx", REG_RCX}, {"rdx", REG_RDX}, {"rsi", REG_RSI}, {"rdi", REG_RDI}, {"r8", REG_R8},
               {"r9", REG_R9},   {"r10", REG_R10}, {"r11", REG_R11}, {"r12", REG_R12}, {"r13", REG_R13},
               {"r14", REG_R14}, {"r15", REG_R15}, {"eflags", REG_EFL}};
  for (const auto& r : kRegs) add(r.name, static_cast<uint64_t>(g[r.index]));
#elif defined(__i386__)
  const auto& g = uc->uc_mcontext.gregs;
  constexpr struct {
    const char* name;
    int index;
  } kRegs[] = {{"eip", REG_EIP}, {"esp", REG_ESP}, {"ebp", REG_EBP}, {"eax", REG_EAX}, {"ebx", REG_EBX},
               {"ecx", REG_ECX}, {"edx", REG_EDX}, {"esi", REG_ESI}, {"edi", REG_EDI}, {"eflags", REG_EFL}};
  // The entries are signed here; going through uint32_t stops a value such as 0x80000000 from
  // being sign-extended to 64 bits.
  for (const auto& r : kRegs) add(r.name, static_cast<uint32_t>(g[r.index]));
#elif defined(__aarch64__)
  static constexpr const char* kNames[31] = {"x0",  "x1",  "x2",  "x3",  "x4",  "x5",  "x6",  "x7",
                                             "x8",  "x9",  "x10", "x11", "x12", "x13", "x14", "x15",
                                             "x16", "x17", "x18", "x19", "x20", "x21", "x22", "x23",
                                             "x24", "x25", "x26", "x27", "x28", "x29", "x30"};
  add("pc", uc->uc_mcontext.pc);
  add("sp", uc->uc_mcontext.sp);
  for (int i = 0; i < 31; ++i) add(kNames[i], uc->uc_mcontext.regs[i]);
  add("pstate", uc->uc_mcontext.pstate);
#endif
  return count;
}

uintptr_t CrashStackPointer(const CrashInfo& crash) {
  const ucontext_t* uc = ContextOf(crash);
  if (uc == nullptr) return 0;
#if defined(__x86_64__)
  return static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RSP]);
#elif defined(__i386__)
  return static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_ESP]);
#elif defined(__aarch64__)
  return static_cast<uintptr_t>(uc->uc_mcontext.sp);
#else
  return 0;
#endif
}

size_t CrashReadMemory(uintptr_t address, void* buffer, size_t size) {
  if (address == 0 || buffer == nullptr) return 0;
  // ~address is the distance to the highest address. In 64 bits, 0x2000 bytes at
  // 0xFFFFFFFFFFFFF000 would wrap to 0x1000, so size becomes 0xFFF.
  if (address + size < address) size = ~address;  // never wrap around the address space
  bool refused = false;
  const size_t done = ReadWithProcessVm(address, static_cast<char*>(buffer), size, refused);
  // A refusal implies that nothing was copied, so the pipe route may fill the buffer from its
  // start.
  return refused ? ReadThroughPipe(address, static_cast<char*>(buffer), size) : done;
}

}  // namespace salvor::os
