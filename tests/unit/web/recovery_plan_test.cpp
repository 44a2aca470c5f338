// The words of a recovery's plan: counts with thousands marks, sizes in binary units
// rounded down (never more free space than there is).
#include "recovery_plan.h"

#include <gtest/gtest.h>

#include <utility>

namespace salvor::web {
namespace {

TEST(RecoveryPlanWords, CountsAndSizes) {
  const std::pair<uint64_t, const char*> counts[] = {{0, "0"}, {999, "999"}, {1000, "1,000"}, {2314, "2,314"}, {1234567, "1,234,567"}};
  for (const auto& [count, text] : counts) EXPECT_EQ(CountText(count), text) << count;
  const std::pair<uint64_t, const char*> sizes[] = {{0, "0 bytes"},
                                                    {1, "1 byte"},
                                                    {1023, "1023 bytes"},
                                                    {1024, "1.0 KiB"},
                                                    {10239, "9.9 KiB"},  // 9.999 KiB is not 10.0
                                                    {10240, "10 KiB"},
                                                    {3328599654ULL, "3.0 GiB"},  // a byte short of 3.1 GiB
                                                    {3328599655ULL, "3.1 GiB"},
                                                    {62277025792ULL, "58 GiB"},
                                                    {(1ULL << 40) - 1, "1023 GiB"}};
  for (const auto& [bytes, text] : sizes) EXPECT_EQ(SizeText(bytes), text) << bytes;
}

TEST(RecoveryPlanWords, Sentence) {
  RecoveryPlan plan;
  plan.files = 2314;
  plan.bytes = 3400000000ULL;
  plan.freeBytes = 62277025792ULL;
  EXPECT_EQ(PlanWords(plan, "/media/usb/rescue"), "2,314 files, 3.1 GiB into /media/usb/rescue (58 GiB free)");
  plan.files = 1;
  plan.bytes = 12;
  plan.freeBytes.reset();
  EXPECT_EQ(PlanWords(plan, "/out"), "1 file, 12 bytes into /out");
}

}  // namespace
}  // namespace salvor::web
