/*
 * Keeps, for each kind of file call, a running count and the count at which one call is to fail.
 * FailNthCall sets that mark, and InjectedFault advances the count and compares. The state is
 * shared by all threads, except the exemption of UncountedCalls, which is per thread.
 */
#include "platform/fault_injection.h"

#include <array>
#include <atomic>

#include "platform/file_backend.h"

namespace salvor::os {


namespace {

struct Armed {
  std::atomic<uint32_t> calls{0};
  std::atomic<uint32_t> failAt{0};  // 0: none
  std::atomic<uint32_t> code{0};
  std::atomic<bool> fired{false};
};

std::atomic<bool> gArmed{false};
std::array<Armed, kFileCallKinds> gKinds;
// A depth rather than a flag, so that nested UncountedCalls work.
thread_local int tUncounted = 0;

Armed& Of(FileCall call) { return gKinds[static_cast<size_t>(call)]; }

}  // namespace

void FailNthCall(FileCall call, uint32_t n, InjectedError error) {
  Armed& kind = Of(call);
  kind.code.store(InjectedSystemCode(error));
  kind.fired.store(false);
  // Relative to the calls so far: after 5 counted calls, n = 1 marks the 6th.
  kind.failAt.store(kind.calls.load() + n);
  gArmed.store(true);
}

void ClearInjectedFaults() {
  gArmed.store(false);
  for (Armed& kind : gKinds) {
    kind.failAt.store(0);
    kind.calls.store(0);
    kind.fired.store(false);
  }
}

uint32_t CountedCalls(FileCall call) { return Of(call).calls.load(); }

bool InjectedFaultFired(FileCall call) { return Of(call).fired.load(); }

UncountedCalls::UncountedCalls() { ++tUncounted; }
UncountedCalls::~UncountedCalls() { --tUncounted; }

std::optional<FsError> InjectedFault(FileCall call) {
  if (!gArmed.load(std::memory_order_relaxed) || tUncounted != 0) return std::nullopt;
  Armed& kind = Of(call);
  const uint32_t n = kind.calls.fetch_add(1) + 1;
  // Only the exact count matches, so the fault strikes once and later calls pass.
  if (n != kind.failAt.load()) return std::nullopt;
  kind.fired.store(true);
  return FsErrorOf(kind.code.load());
}

}  // namespace salvor::os
