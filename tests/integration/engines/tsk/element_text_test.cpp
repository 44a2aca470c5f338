/*
 * Checks the engine's small conversions directly, without loading the engine module or an image.
 * Times, attribute flags and source names go in and exact text is expected back, while a file
 * location is encoded into an element and decoded again.
 */
#include "element_text.h"

#include <gtest/gtest.h>

#include <climits>

#include "engine_data.h"
#include "source_path.h"

namespace salvor::tsk {
namespace {

// Years 1601 to 9999 give text and anything outside gives an empty string: -11644473600 is the
// first second of 1601, and one second less is already empty.
TEST(TskElementText, DatesAreUtcInTheFormThePlugInReads) {
  const struct {
    int64_t seconds;
    const char16_t* text;
  } cases[] = {
      {0, u""},  // libtsk's "no time"
      {1, u"01.01.1970 00:00:01"},
      {1236263229, u"05.03.2009 14:27:09"},
      {-1, u"31.12.1969 23:59:59"},
      {951782400, u"29.02.2000 00:00:00"},
      {-11644473600, u"01.01.1601 00:00:00"},
      {-11644473601, u""},  // 1600
      {253402300799, u"31.12.9999 23:59:59"},
      {253402300800, u""},  // 10000
      {INT64_MAX, u""},
      {INT64_MIN, u""},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatUtcTime(c.seconds), c.text) << c.seconds;
}

// The words keep a fixed order, and NORMAL stands in when no flag is set.
TEST(TskElementText, AttributeWordsJoinedByBars) {
  EXPECT_EQ(AttributeText({}), u"NORMAL");
  EXPECT_EQ(AttributeText({.deleted = true}), u"DELETED");
  EXPECT_EQ(AttributeText({.deleted = true, .hidden = true, .readOnly = true, .system = true}),
            u"DELETED|HIDDEN|READONLY|SYSTEM");
  EXPECT_EQ(AttributeText({.deleted = true, .link = true}), u"DELETED|LINK");
}

TEST(TskElementText, FieldsAreCutWithTheirTerminator) {
  // Four units hold three characters and the terminator, so "abcdef" becomes "abc".
  char16_t field[4];
  CopyToField(field, 4, u"abcdef");
  EXPECT_EQ(std::u16string(field), u"abc");
}

TEST(TskEngineData, LocationsSurviveTheRoundTripAndForeignDataIsRefused) {
  // The offset and the length both need more than 32 bits, so a field cut to 32 bits would fail
  // the comparison.
  FileLocation where{.fsOffset = 0x1234567890ull, .volumeLength = 0x9876543210ull, .fsType = 0x1000, .volumeNumber = 3, .metaAddress = 77,
                     .attributeType = 128, .attributeId = 4};
  UGElement e;
  InitUGElement(e);
  EngineDataBytes storage;
  EncodeLocation(where, e, storage);
  const auto back = DecodeLocation(e);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->fsOffset, where.fsOffset);
  EXPECT_EQ(back->volumeLength, where.volumeLength);
  EXPECT_EQ(back->fsType, where.fsType);
  EXPECT_EQ(back->volumeNumber, 3u);
  EXPECT_EQ(back->metaAddress, 77u);
  EXPECT_EQ(back->attributeType, 128u);
  EXPECT_EQ(back->attributeId, 4u);

  UGElement shortData = e;
  shortData.engineDataLength = 16;
  EXPECT_FALSE(DecodeLocation(shortData).has_value());
  UGElement noData = e;
  noData.engineData = nullptr;
  EXPECT_FALSE(DecodeLocation(noData).has_value());
  // A copy is altered so that e keeps its valid bytes; one changed byte at the start is enough for
  // refusal.
  EngineDataBytes foreign = storage;
  foreign[0] ^= 0xFF;
  UGElement wrongTag = e;
  wrongTag.engineData = foreign.data();
  EXPECT_FALSE(DecodeLocation(wrongTag).has_value());
}

// A colon or a colon and backslash after the device name makes no difference. The long-path prefix
// is dropped and backslashes become slashes, but the drive letter stays.
TEST(TskSourcePath, DriveNamesOpenTheirDeviceAndPathsAreMapped) {
  const struct {
    const char16_t* source;
    const char* file;
  } cases[] = {
      {u"HDD sda1", "/dev/sda1"},
      {u"HDD sda1:", "/dev/sda1"},
      {u"HDD sda1:\\", "/dev/sda1"},
      {u"CDROM sr0", "/dev/sr0"},
      {u"HDD ../../etc/passwd", "HDD ../../etc/passwd"},  // no device name: an ordinary path
      {u"\\\\?\\C:\\images\\disk.img", "C:/images/disk.img"},
      {u"/srv/images/disk one.img", "/srv/images/disk one.img"},
  };
  for (const auto& c : cases) EXPECT_EQ(SourceFilePath(c.source), c.file);
}

}  // namespace
}  // namespace salvor::tsk
