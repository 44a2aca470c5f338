// Which bytes of a file lie in the areas an image's map marks unread, in the file's own
// offsets, and for which source.
#include "shared/unread_areas.h"

#include <gtest/gtest.h>

#include <vector>

namespace salvor::engine {
namespace {

using Ranges = std::vector<std::pair<uint64_t, uint64_t>>;

TEST(UnreadAreas, RangesInTheFileForEachWayAnAreaMeetsItsPlaces) {
  // Areas (offset, length) in the image: 1000-1099, 2000-2999 told in two touching
  // pieces and out of order, 5000-5000.
  const std::vector<uint64_t> pairs = {2500, 500, 1000, 100, 2000, 500, 5000, 1};
  SetUnreadAreas("disk.img", pairs.data(), static_cast<int32_t>(pairs.size() / 2));
  const auto areas = UnreadAreasOf("disk.img");
  ASSERT_NE(areas, nullptr);
  struct Case {
    const char* what;
    std::vector<PlacedBytes> places;
    Ranges ranges;  // first and last byte in the file; empty: read whole
  };
  const Case cases[] = {
      {"before and after every area", {{0, 0, 1000}, {1000, 1100, 900}, {1900, 3000, 2000}}, {}},
      {"an area inside a place", {{0, 900, 400}}, {{100, 199}}},
      {"a place inside an area", {{4096, 2100, 10}}, {{4096, 4105}}},
      {"the two touching pieces as one", {{0, 1900, 1200}}, {{100, 1099}}},
      {"one area over two places, merged in the file", {{0, 1050, 25}, {25, 1075, 100}}, {{0, 49}}},
      {"places out of order", {{8192, 4990, 20}, {0, 1090, 20}}, {{0, 9}, {8202, 8202}}},
      {"the last byte of an area and the first after it", {{0, 1099, 2}}, {{0, 0}}},
      {"a hole in the file lies nowhere", {{0, 1000, 0}}, {}},
  };
  for (const Case& c : cases) {
    const std::optional<UnreadParts> parts = UnreadPartsOf(areas.get(), c.places);
    if (c.ranges.empty()) {
      EXPECT_FALSE(parts) << c.what;
      continue;
    }
    ASSERT_TRUE(parts) << c.what;
    EXPECT_EQ(parts->ranges, c.ranges) << c.what;
    uint64_t bytes = 0;
    for (const auto& r : c.ranges) bytes += r.second - r.first + 1;
    EXPECT_EQ(parts->bytes, bytes) << c.what;
  }
  EXPECT_EQ(UnreadPartsReason(*UnreadPartsOf(areas.get(), {{0, 900, 1200}})),
            u"unread parts: bytes 100-199, 1100-1199 (200 bytes) lie where the image could not be read");
}

TEST(UnreadAreas, BelongToTheSourceTheyWereToldOf) {
  const uint64_t pair[] = {0, 512};
  SetUnreadAreas("a.img", pair, 1);
  EXPECT_NE(UnreadAreasOf("a.img"), nullptr);
  EXPECT_EQ(UnreadAreasOf("b.img"), nullptr);
  // Another source told replaces them; none told (count 0) leaves none.
  SetUnreadAreas("b.img", pair, 1);
  EXPECT_EQ(UnreadAreasOf("a.img"), nullptr);
  SetUnreadAreas("b.img", nullptr, 0);
  EXPECT_EQ(UnreadAreasOf("b.img"), nullptr);
  EXPECT_FALSE(UnreadPartsOf(nullptr, {{0, 0, 512}}));
}

}  // namespace
}  // namespace salvor::engine
