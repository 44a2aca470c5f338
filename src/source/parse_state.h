// The process-wide parse state every query consults: three flags guarded by the parse
// lock. Handlers that only peek read them without the lock, so each is atomic.
#pragma once
#include <atomic>

#include "platform/sync.h"

namespace salvor {

struct ParseState {
  std::atomic<bool> ParseRunning{false};
  std::atomic<bool> ParseCancelled{false};
  std::atomic<bool> ParseFinished{false};
  os::RecursiveLock parseLock;

  // Constructing any engine returns the state to idle.
  void Reset() {
    std::lock_guard<os::RecursiveLock> hold(parseLock);
    ParseRunning = false;
    ParseCancelled = false;
    ParseFinished = false;
  }
};

ParseState& GetParseState();

}  // namespace salvor
