/*
 * Adds up the number and duration of saves in one process-wide total. Each SaveTimer reads a
 * monotonic clock at both ends of its life, and the total's destructor writes the sums out.
 */
#include "save_timing.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace scripted {
namespace {

long long NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Written out once, when the engine's statics are destroyed at unload.
struct SaveTotals {
  const std::string path = [] {
    const char* p = std::getenv("SALVOR_SCRIPTED_SAVE_TIMES");
    return std::string(p != nullptr ? p : "");
  }();
  std::atomic<long long> calls{0}, ns{0};

  ~SaveTotals() {
    if (path.empty()) return;
    if (std::FILE* f = std::fopen(path.c_str(), "w")) {
      std::fprintf(f, "saves=%lld seconds=%.9f\n", calls.load(), static_cast<double>(ns.load()) / 1e9);
      std::fclose(f);
    }
  }
};

SaveTotals& Totals() {
  // Built by the first timer, which is when the environment variable is read, once.
  static SaveTotals totals;
  return totals;
}

}  // namespace

SaveTimer::SaveTimer() {
  if (!Totals().path.empty()) startNs_ = NowNs();
}

SaveTimer::~SaveTimer() {
  // Still -1 when the constructor found no path.
  if (startNs_ < 0) return;
  Totals().ns.fetch_add(NowNs() - startNs_);
  Totals().calls.fetch_add(1);
}

}  // namespace scripted
