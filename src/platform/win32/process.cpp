/*
 * Wraps the Win32 calls for the current process id, an immediate end of this process and a check
 * whether another process still runs.
 */
#include "platform/process.h"

#include <windows.h>

namespace salvor::os {

uint32_t CurrentProcessId() { return GetCurrentProcessId(); }

void EndProcessNow(int status) {
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
  ExitProcess(static_cast<UINT>(status));  // not reached
}

bool ProcessExists(uint32_t pid) {
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
  // Being denied access proves that the process exists; other errors count as absent.
  if (process == nullptr) return GetLastError() == ERROR_ACCESS_DENIED;
  // A process handle becomes signalled when the process ends, so a zero wait that times out means
  // it still runs.
  const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  CloseHandle(process);
  return running;
}

}  // namespace salvor::os
