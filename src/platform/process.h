// The running process, and others by id.
#pragma once
#include <cstdint>

namespace salvor::os {

uint32_t CurrentProcessId();

// Ends this process at once with `status`: no destructors, no exit handlers, no wait for
// other threads (POSIX _exit; Windows TerminateProcess).
[[noreturn]] void EndProcessNow(int status);

// Whether a process of that id exists (one of another user counts). Ids are reused: a
// "yes" may be another process of the same id; a "no" is sure.
[[nodiscard]] bool ProcessExists(uint32_t pid);

}  // namespace salvor::os
