// Bytes per second, sampled at most once per second: the byte counts the engine reports
// during a parse and the sizes of saved files during a recovery. Times are 64-bit counts
// of 100-ns ticks (the system time as a FILETIME).
#pragma once
#include <cstdint>

namespace salvor {

class RateMeter {
 public:
  static constexpr uint64_t kInterval = 10'000'000;  // one second

  // Starts over at `now`: no bytes, no rate.
  void Reset(uint64_t now);
  // Adds bytes to the total and to the bytes since the last sample, then samples.
  void Add(uint64_t bytes, uint64_t now);
  // Less than the interval since the last sample: nothing; otherwise the rate of the
  // bytes since then, and a new sample starts.
  void Sample(uint64_t now);

  uint64_t rate() const { return rate_; }
  uint64_t totalBytes() const { return totalBytes_; }

 private:
  uint64_t lastSample_ = 0;
  uint64_t bytesSinceSample_ = 0;
  uint64_t totalBytes_ = 0;
  uint64_t rate_ = 0;
};

}  // namespace salvor
