#include "tree/rate_meter.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace salvor {
namespace {

constexpr uint64_t kSecond = RateMeter::kInterval;

TEST(RateMeter, SamplesAtMostOncePerSecondAndDividesByTheTimeThatPassed) {
  RateMeter meter;
  meter.Reset(100 * kSecond);
  meter.Add(1000, 100 * kSecond + kSecond / 2);  // too soon: no rate yet
  EXPECT_EQ(meter.rate(), 0u);
  meter.Add(1000, 101 * kSecond);  // 2000 bytes in one second
  EXPECT_EQ(meter.rate(), 2000u);
  meter.Add(500, 101 * kSecond + 1);  // too soon again: the rate stays
  EXPECT_EQ(meter.rate(), 2000u);
  meter.Sample(103 * kSecond);  // 500 bytes in two seconds
  EXPECT_EQ(meter.rate(), 250u);
  EXPECT_EQ(meter.totalBytes(), 2500u);
  meter.Sample(50 * kSecond);  // a clock set back changes nothing
  EXPECT_EQ(meter.rate(), 250u);
  meter.Sample(105 * kSecond);  // nothing since the last sample
  EXPECT_EQ(meter.rate(), 0u);

  // Byte counts near the top of 64 bits neither overflow nor exceed the bytes.
  meter.Add(UINT64_MAX / 2, 109 * kSecond);
  EXPECT_GT(meter.rate(), UINT64_MAX / 9);
  EXPECT_LE(meter.rate(), UINT64_MAX / 8 + 1);

  meter.Reset(200 * kSecond);
  EXPECT_EQ(meter.rate(), 0u);
  EXPECT_EQ(meter.totalBytes(), 0u);
}

}  // namespace
}  // namespace salvor
