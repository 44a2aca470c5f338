#include "tree/rate_meter.h"

#include <cstdint>

namespace salvor {

void RateMeter::Reset(uint64_t now) {
  lastSample_ = now;
  bytesSinceSample_ = 0;
  totalBytes_ = 0;
  rate_ = 0;
}

void RateMeter::Add(uint64_t bytes, uint64_t now) {
  totalBytes_ += bytes;
  bytesSinceSample_ += bytes;
  Sample(now);
}

void RateMeter::Sample(uint64_t now) {
  // A clock set back counts as no time passed.
  if (now < lastSample_ || now - lastSample_ < kInterval) return;
  const uint64_t elapsed = now - lastSample_;
  // bytes × interval ÷ elapsed; the elapsed time is at least the interval, so the rate
  // never exceeds the bytes, and the product must not overflow for large byte counts.
  if (bytesSinceSample_ <= UINT64_MAX / kInterval) {
    rate_ = bytesSinceSample_ * kInterval / elapsed;
  } else {
    rate_ = static_cast<uint64_t>(static_cast<double>(bytesSinceSample_) * (static_cast<double>(kInterval) / static_cast<double>(elapsed)));
  }
  lastSample_ = now;
  bytesSinceSample_ = 0;
}

}  // namespace salvor
