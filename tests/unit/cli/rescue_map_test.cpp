// The rescue map: the mapfile text both ways, and areas split and merged as statuses change.
#include "rescue_map.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace salvor::cli {
namespace {

// Writes each area as start, colon, size and the status character, followed by a blank: "0:100? "
// is 100 bytes from offset 0 not yet tried. The cast works because the enum values are the
// mapfile's own characters.
std::string Statuses(const RescueMap& map) {
  std::string text;
  for (const auto& [start, area] : map.Areas())
    text += std::to_string(start) + ":" + std::to_string(area.size) + static_cast<char>(area.status) + " ";
  return text;
}

// A new map is one untried area over its whole size. Each step builds on the one before, so the
// order of the calls matters.
TEST(RescueMap, SetSplitsAndMerges) {
  RescueMap map(1000);
  map.Set(100, 100, AreaStatus::Finished);
  EXPECT_EQ(Statuses(map), "0:100? 100:100+ 200:800? ");
  map.Set(200, 50, AreaStatus::Finished);  // joins the one before
  EXPECT_EQ(Statuses(map), "0:100? 100:150+ 250:750? ");
  map.Set(0, 100, AreaStatus::Finished);  // joins the one after
  EXPECT_EQ(Statuses(map), "0:250+ 250:750? ");
  // Bytes 240 to 259 take ten from the finished area ending at 250 and ten from the untried one
  // starting there, so both neighbours shrink.
  map.Set(240, 20, AreaStatus::BadSector);  // across a boundary
  EXPECT_EQ(Statuses(map), "0:240+ 240:20- 260:740? ");
  // The range would end at 5900, but the map holds 1000 bytes, so only 100 are marked.
  map.Set(900, 5000, AreaStatus::NotTrimmed);  // cut at the end
  EXPECT_EQ(Statuses(map), "0:240+ 240:20- 260:640? 900:100* ");
  map.Set(0, 1000, AreaStatus::Finished);
  EXPECT_EQ(Statuses(map), "0:1000+ ");
  EXPECT_EQ(map.BytesWith(AreaStatus::Finished), 1000u);
}

// Both searches clip the area to the side they look at. From 105, the area 100 to 109 has 5 bytes
// left going forward; before 505, the area at 500 counts 5 bytes. The offset itself belongs to the
// forward search and not to the backward one, so PreviousArea(500) skips to the area at 100.
TEST(RescueMap, FindsAreasEitherWay) {
  RescueMap map(1000);
  map.Set(0, 1000, AreaStatus::Finished);
  map.Set(100, 10, AreaStatus::BadSector);
  map.Set(500, 10, AreaStatus::BadSector);
  EXPECT_EQ(map.NextArea(0, AreaStatus::BadSector), std::make_pair(uint64_t{100}, uint64_t{10}));
  EXPECT_EQ(map.NextArea(105, AreaStatus::BadSector), std::make_pair(uint64_t{105}, uint64_t{5}));
  EXPECT_EQ(map.NextArea(110, AreaStatus::BadSector), std::make_pair(uint64_t{500}, uint64_t{10}));
  EXPECT_FALSE(map.NextArea(510, AreaStatus::BadSector));
  EXPECT_EQ(map.PreviousArea(1000, AreaStatus::BadSector), std::make_pair(uint64_t{500}, uint64_t{10}));
  EXPECT_EQ(map.PreviousArea(505, AreaStatus::BadSector), std::make_pair(uint64_t{500}, uint64_t{5}));
  EXPECT_EQ(map.PreviousArea(500, AreaStatus::BadSector), std::make_pair(uint64_t{100}, uint64_t{10}));
  EXPECT_FALSE(map.PreviousArea(100, AreaStatus::BadSector));
}

// The four areas set here adjoin, each starting where the last ends, and the rest from 0x12200
// stays untried.
TEST(RescueMap, TextRoundTrip) {
  RescueMap map(0x100000);
  map.Set(0, 0x10000, AreaStatus::Finished);
  map.Set(0x10000, 0x200, AreaStatus::BadSector);
  map.Set(0x10200, 0x1000, AreaStatus::NotScraped);
  map.Set(0x11200, 0x1000, AreaStatus::NotTrimmed);
  map.position = 0x10200;
  map.phase = RescuePhase::Scraping;
  map.pass = 1;
  const std::string text = map.Format("test");
  EXPECT_NE(text.find("0x00010200     /               1\n"), std::string::npos) << text;
  EXPECT_NE(text.find("0x00010000  0x00000200  -\n"), std::string::npos) << text;
  const RescueMap::Parsed parsed = RescueMap::Parse(text);
  ASSERT_TRUE(parsed.map) << parsed.error;
  EXPECT_EQ(Statuses(*parsed.map), Statuses(map));
  EXPECT_EQ(parsed.map->position, 0x10200u);
  EXPECT_EQ(parsed.map->phase, RescuePhase::Scraping);
  // Formatting the parsed map again also covers what the checks above leave out, such as the pass.
  EXPECT_EQ(parsed.map->Format("test"), text);
}

// Maps as other tools write them: decimal numbers, no pass, CRLF, comments anywhere.
TEST(RescueMap, ParsesOtherWriters) {
  // The first line that is no comment holds position and status, here with a trailing blank before
  // the CRLF. Decimal and hexadecimal mix: 0x200 is 512, so the second area ends at 1024.
  const RescueMap::Parsed parsed = RescueMap::Parse("# made elsewhere\r\n0 ? \r\n# pos size status\n0 512 +\n512 0x200 -\n");
  ASSERT_TRUE(parsed.map) << parsed.error;
  EXPECT_EQ(Statuses(*parsed.map), "0:512+ 512:512- ");
  EXPECT_EQ(parsed.map->pass, 1);
}

// Line numbers in the errors start at 1 and include the status line. Areas must begin at 0 and
// follow without gap or overlap: after 0x0 0x200 the next start has to be 0x200, so 0x100 is
// refused. In the overflow case the first area still fits, while the second would end at 2^64 + 1.
TEST(RescueMap, RefusesWhatIsNoMap) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"", "no current position and status"},
      {"0x0 x 1\n", "line 1: unknown current status 'x'"},
      {"0x0 ?\n0x0 0x200 +\n0x100 0x200 +\n", "line 3: the area does not start where the one before it ends"},
      {"0x0 ?\n0x200 0x200 +\n", "line 2: the area does not start where the one before it ends"},
      {"0x0 ?\n0x0 0x0 +\n", "line 2: an empty area"},
      {"0x0 ?\n0x0 0x200 q\n", "line 2: not an area (start, size, status)"},
      {"0x0 ?\n0x0 -5 +\n", "line 2: not an area (start, size, status)"},
      {"0x0 ?\n0x0 0xFFFFFFFFFFFFFFFF +\n0xFFFFFFFFFFFFFFFF 0x2 +\n", "line 3: the area ends beyond 2^64"},
      {"0x0 ? 1 extra\n", "line 1: more than three words"},
  };
  for (const auto& c : cases) {
    const RescueMap::Parsed parsed = RescueMap::Parse(c.text);
    EXPECT_FALSE(parsed.map) << c.text;
    EXPECT_EQ(parsed.error, c.error) << c.text;
  }
}

TEST(RescueMap, ExtendsWithNotTried) {
  RescueMap::Parsed parsed = RescueMap::Parse("0 ?\n0 512 +\n512 512 ?\n");
  ASSERT_TRUE(parsed.map);
  // The argument is the new total size, not an amount to add: the untried tail at 512 grows from
  // 512 to 3584 bytes and ends at 4096, merged into one area.
  parsed.map->Extend(4096);
  EXPECT_EQ(Statuses(*parsed.map), "0:512+ 512:3584? ");
}

}  // namespace
}  // namespace salvor::cli
