// Windows: the minidump holds the context and the stack.
#include "platform/crash_context.h"

namespace salvor::os {

size_t CrashRegisters(const CrashInfo& /*crash*/, CrashRegister (& /*out*/)[kMaxCrashRegisters]) { return 0; }

uintptr_t CrashStackPointer(const CrashInfo& /*crash*/) { return 0; }

size_t CrashReadMemory(uintptr_t /*address*/, void* /*buffer*/, size_t /*size*/) { return 0; }

}  // namespace salvor::os
