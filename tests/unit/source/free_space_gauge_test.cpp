#include "source/free_space_gauge.h"

#include <gtest/gtest.h>

#include "platform/file.h"

namespace salvor {
namespace {

constexpr uint64_t kMiB = 1048576;

// The system's answer and how often it was asked; the gauge's clock, moved by hand.
struct System {
  static inline std::optional<uint64_t> free;
  static inline int readings = 0;
  static inline uint32_t tick = 0;
  static os::Result<uint64_t> Answer(std::u16string_view) {
    ++readings;
    if (!free) return os::FsErrorOf(0);  // a call that fails
    return *free;
  }
  static uint32_t Tick() { return tick; }
};

class Gauge : public ::testing::Test {
 protected:
  void SetUp() override {
    System::free = 100 * kMiB;
    System::readings = 0;
    System::tick = 0xFFFFFF00u;  // near the wrap of the tick count
    os::OverrideFreeSpace(&System::Answer);
  }
  void TearDown() override { os::OverrideFreeSpace(nullptr); }
  FreeSpaceGauge gauge{kMiB, &System::Tick};
};

// Between readings the figure goes down by each file's size; the system is asked again once
// the files since could have used up the margin, and a refusal rests on a fresh reading.
TEST_F(Gauge, GoesDownBySizesAndAsksAgainBeforeTheMarginIsUsedUp) {
  EXPECT_EQ(gauge.BeforeSave(u"D:\\out\\", 40 * kMiB), 100 * kMiB);
  EXPECT_EQ(gauge.BeforeSave(u"D:\\out\\", 40 * kMiB), 60 * kMiB);
  EXPECT_EQ(System::readings, 1);
  System::free = 50 * kMiB;  // something else wrote meanwhile: the estimate (20) is too high
  // 20 MiB left by the estimate cannot take 19.5 MiB + the reserve: the system is asked.
  EXPECT_EQ(gauge.BeforeSave(u"D:\\out\\", 19 * kMiB + kMiB / 2), 50 * kMiB);
  EXPECT_EQ(System::readings, 2);
  System::free = 10 * kMiB;
  // The estimate (30.5) would refuse a 30 MiB file; the fresh reading (10) refuses it.
  EXPECT_EQ(gauge.BeforeSave(u"D:\\out\\", 30 * kMiB), 10 * kMiB);
  EXPECT_EQ(System::readings, 3);
  // Sizes near the top of the range never wrap around into a fit.
  EXPECT_EQ(gauge.BeforeSave(u"D:\\out\\", UINT64_MAX), 10 * kMiB);
  EXPECT_EQ(System::readings, 4);
}

TEST_F(Gauge, AsksAgainAfterAQuarterSecondAndForAnotherFolder) {
  const struct {
    const char* name;
    uint32_t ms;  // since the previous call
    const char16_t* directory;
    bool asks;
  } kCases[] = {
      {"first", 0, u"D:\\out\\dated\\", true},
      {"a folder below", 10, u"D:\\out\\dated\\C\\Docs\\", false},
      {"the same folder", 10, u"D:\\out\\dated\\C\\Docs\\", false},
      {"a quarter second after the reading", 230, u"D:\\out\\dated\\", true},
      {"a sibling folder", 1, u"D:\\out\\other\\", true},
      {"a name that only starts alike", 1, u"D:\\out\\otherwise\\", true},
      {"a folder above", 1, u"D:\\out\\", true},
      {"just under a quarter second", 249, u"D:\\out\\x\\", false},
  };
  int readings = 0;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    System::tick += c.ms;
    EXPECT_TRUE(gauge.BeforeSave(c.directory, 1).has_value());
    readings += c.asks ? 1 : 0;
    EXPECT_EQ(System::readings, readings);
  }
}

// A failed reading tells nothing and is not kept: the save is attempted, the next one asks.
TEST_F(Gauge, AFailedReadingIsNotKept) {
  System::free = std::nullopt;
  EXPECT_FALSE(gauge.BeforeSave(u"D:\\out\\", 1).has_value());
  System::free = 5 * kMiB;
  EXPECT_EQ(gauge.BeforeSave(u"D:\\out\\", 1), 5 * kMiB);
  EXPECT_EQ(System::readings, 2);
}

}  // namespace
}  // namespace salvor
