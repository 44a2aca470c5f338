/*
 * Writes crash files by direct Win32 calls. A caller makes the directory, opens a file with
 * CrashCreateFile, fills it through CrashWriteFile or CallMiniDumpWriteDump and ends with
 * CrashCloseFile. Paths reach the system as the caller's own pointers, uncopied, so they must be
 * zero-terminated.
 */
#include "platform/crash_io.h"

#include <windows.h>
// After windows.h, which it needs.
#include <dbghelp.h>

#include "platform/crash_hook.h"
#include "platform/win32/filetime.h"

namespace salvor::os {

// Also false when the directory already exists; GetLastError then gives ERROR_ALREADY_EXISTS.
bool CrashCreateDirectory(const char16_t* path) {
  return CreateDirectoryW(reinterpret_cast<const wchar_t*>(path), nullptr) != FALSE;
}

CrashFile CrashCreateFile(const char16_t* path) {
  // CREATE_ALWAYS empties a file already there. Until the handle is closed, others may open the
  // file for writing but not for reading.
  HANDLE h = CreateFileW(reinterpret_cast<const wchar_t*>(path), GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
                         CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  return h == INVALID_HANDLE_VALUE ? kNoCrashFile : reinterpret_cast<CrashFile>(h);
}

bool CrashWriteFile(CrashFile file, const void* data, size_t size) {
  DWORD done = 0;
  // A short write counts as failure. So does a size beyond 32 bits: the cast cuts it, and done
  // cannot equal the full size.
  return WriteFile(reinterpret_cast<HANDLE>(file), data, static_cast<DWORD>(size), &done, nullptr) && done == size;
}

void CrashCloseFile(CrashFile file) {
  if (file != kNoCrashFile) CloseHandle(reinterpret_cast<HANDLE>(file));
}

bool CallMiniDumpWriteDump(void* miniDumpWriteDump, CrashFile file, uint32_t dumpType, const CrashInfo& crash) {
  if (miniDumpWriteDump == nullptr) {
    // Set by hand, as no system call has failed here, so that GetLastError gives the caller a
    // reason.
    SetLastError(ERROR_PROC_NOT_FOUND);
    return false;
  }
  auto* write = reinterpret_cast<decltype(&MiniDumpWriteDump)>(miniDumpWriteDump);
  MINIDUMP_EXCEPTION_INFORMATION exception;
  // The dump names the calling thread as the one that crashed, so this has to run on that thread.
  // ClientPointers is FALSE because the exception pointers belong to this same process.
  exception.ThreadId = GetCurrentThreadId();
  exception.ExceptionPointers = static_cast<EXCEPTION_POINTERS*>(crash.exceptionPointers);
  exception.ClientPointers = FALSE;
  return write(GetCurrentProcess(), GetCurrentProcessId(), reinterpret_cast<HANDLE>(file),
               static_cast<MINIDUMP_TYPE>(dumpType), crash.exceptionPointers != nullptr ? &exception : nullptr,
               nullptr, nullptr) != FALSE;
}

// The system time taken to the zone's local time through FILETIMEs.
SystemTime CrashLocalNow() {
  SYSTEMTIME utc, local;
  FILETIME utcFt, localFt;
  GetSystemTime(&utc);
  if (!SystemTimeToFileTime(&utc, &utcFt) || !FileTimeToLocalFileTime(&utcFt, &localFt) ||
      !FileTimeToSystemTime(&localFt, &local)) {
    // If a conversion fails, the caller gets UTC instead of local time.
    local = utc;
  }
  return win32::FromSYSTEMTIME(local);
}

}  // namespace salvor::os
