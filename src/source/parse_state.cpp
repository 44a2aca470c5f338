/*
 * Keeps three process-wide flags behind one recursive lock. Writers and the snapshot take it, so a
 * snapshot never shows half of a change.
 */
#include "source/parse_state.h"

#include <atomic>
#include <mutex>

#include "platform/sync.h"

namespace salvor {
namespace {

os::RecursiveLock& ParseLock() {
  static os::RecursiveLock lock;
  return lock;
}

std::atomic<bool> gRunning{false};
std::atomic<bool> gCancelled{false};
std::atomic<bool> gFinished{false};

}  // namespace

ParseFlags CurrentParseFlags() {
  std::lock_guard guard(ParseLock());
  return {gRunning.load(), gCancelled.load(), gFinished.load()};
}

bool ParseRunning() { return gRunning.load(); }
bool ParseCancelled() { return gCancelled.load(); }
bool ParseFinished() { return gFinished.load(); }

void ClearParseFlags() {
  std::lock_guard guard(ParseLock());
  gRunning = false;
  gCancelled = false;
  gFinished = false;
}

bool TryBeginParse() {
  std::lock_guard guard(ParseLock());
  // The test and the set share one hold of the lock, so of two threads starting together only one
  // gets true.
  if (gRunning.load()) return false;
  gRunning = true;
  return true;
}

void EndParse(bool cancelled) {
  std::lock_guard guard(ParseLock());
  gRunning = false;
  gFinished = true;
  // Passing false leaves an earlier cancellation standing; ClearParseFlags lowers it.
  if (cancelled) gCancelled = true;
}

}  // namespace salvor
