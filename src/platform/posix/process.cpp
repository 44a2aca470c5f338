#include "platform/process.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace salvor::os {

uint32_t CurrentProcessId() { return static_cast<uint32_t>(getpid()); }

void EndProcessNow(int status) { _exit(status); }

bool ProcessExists(uint32_t pid) {
  // 0 and ids beyond pid_t would name a process group or every process to kill().
  if (pid == 0 || pid > 0x7FFFFFFFu) return false;
  return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

}  // namespace salvor::os
