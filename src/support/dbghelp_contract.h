// The one function of DBGHELP.DLL the crash handler calls, as the library exports it:
// MiniDumpWriteDump, callee-cleans (WINAPI), handles as pointers.
#pragma once
#include <cstdint>

#include "abi/callconv.h"

namespace salvor {

// MINIDUMP_EXCEPTION_INFORMATION (4-byte packing, which is the natural layout on i686).
struct MiniDumpExceptionInformation {
  uint32_t threadId;
  void* exceptionPointers;
  int32_t clientPointers;
};

typedef int32_t(SALVOR_STDCALL* MiniDumpWriteDumpFn)(void* process, uint32_t processId, void* file, uint32_t dumpType,
                                                     const MiniDumpExceptionInformation* exception,
                                                     const void* userStreams, const void* callback);

inline constexpr uint32_t kMiniDumpWithIndirectlyReferencedMemory = 0x40;
// GetCurrentProcess(): the pseudo handle that stands for the calling process.
inline void* const kCurrentProcessPseudoHandle = reinterpret_cast<void*>(static_cast<intptr_t>(-1));

}  // namespace salvor
