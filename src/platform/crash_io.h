// What a crash handler may use to write its files: no heap, no locks, so it is
// async-signal-safe on POSIX. Paths are zero-terminated system paths of at most 4095
// characters, mapped on POSIX like every other path.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/clock.h"

namespace salvor::os {

using CrashFile = intptr_t;
inline constexpr CrashFile kNoCrashFile = -1;

// As CreateDirectoryW: false when it exists already.
[[nodiscard]] bool CrashCreateDirectory(const char16_t* path);
// For writing, shared for writing, always created anew.
[[nodiscard]] CrashFile CrashCreateFile(const char16_t* path);
[[nodiscard]] bool CrashWriteFile(CrashFile file, const void* data, size_t size);
void CrashCloseFile(CrashFile file);
struct CrashInfo;

// Calls `miniDumpWriteDump` (the function of that name found in DBGHELP.DLL) for this
// process into `file` with `dumpType`, an exception block of the current thread, the
// crash's exception pointers and client pointers false, no user streams, no callback.
// False on failure; LastSystemError then tells why. POSIX has no such function: false.
[[nodiscard]] bool CallMiniDumpWriteDump(void* miniDumpWriteDump, CrashFile file, uint32_t dumpType, const CrashInfo& crash);

// Local time now. POSIX takes the zone's offset from when the crash hook was installed
// (reading the zone is not signal-safe).
SystemTime CrashLocalNow();

}  // namespace salvor::os
