// The item columns (25, 26) and the texts they are made of.
#include <gtest/gtest.h>

#include "browse_fixture.h"
#include "handlers/node_texts.h"
#include "handlers/parse_date_text.h"
#include "queries/item_queries.h"

namespace salvor::browsetest {
namespace {

using ItemTest = BrowseTest;

// Each column carries its typed value beside the text: the type column in value, the size column
// in size and the date column in date. The modification date, which the property table has, is not
// among the six.
TEST_F(ItemTest, AFileGetsItsSixColumns) {
  const sObjID report = IdOf({u"C:", u"docs", u"report.final.txt"});
  xItemQuery query(25, &report);
  query.Execute(&engine_);
  ASSERT_EQ(query.State(), abi::kAnswered);

  const sItemInfo& item = query.record;
  EXPECT_EQ(item.info.id, report.id);
  EXPECT_EQ(item.info.root_id, kAllBits);
  EXPECT_EQ(item.info.type, 0u) << "the own type is not copied";
  EXPECT_TRUE(item.info.parent.Equals(report.parent));
  EXPECT_EQ(item.info.parent.type, report.parent.type);
  EXPECT_EQ(item.info.alias, u"files");
  EXPECT_EQ(item.info.data_state, 0u);
  EXPECT_EQ(item.text, u"report.final.txt");

  struct Expected {
    const char16_t* name;
    uint32_t flags;
    int32_t kind;
    const char16_t* text;
  };
  const Expected expected[] = {
      {u"Type", 0x06, 2, u""},
      {u"Name", 0x01, 1, u"report.final.txt"},
      {u"Extension", 0x01, 1, u".txt"},
      {u"Size, bytes", 0x11, 16, u"5 000 000 000"},
      {u"Attributes", 0x01, 1, u"ARCHIVE"},
      {u"Created", 0x0B, 8, u"07.03.2015 14:05:09"},
  };
  // Guards the loop below, which reads the expected array with the index of the actual fields.
  ASSERT_EQ(item.fields.size(), std::size(expected));
  for (size_t i = 0; i < item.fields.size(); ++i) {
    const sField& field = item.fields[i];
    SCOPED_TRACE(field.name.ToUtf8());
    EXPECT_EQ(field.name, expected[i].name);
    EXPECT_EQ(field.flags, expected[i].flags);
    EXPECT_EQ(field.kinds, std::vector<int32_t>{expected[i].kind});
    EXPECT_EQ(field.text, expected[i].text);
  }
  EXPECT_EQ(item.fields[0].value, -20);
  // 5 000 000 000 - 4 294 967 296 = 705 032 704. The text of the column keeps the full number.
  EXPECT_EQ(item.fields[3].size, 705032704u) << "the low 32 bits of 5 000 000 000";
  // The same value that ParseDateText gives for this column's text in the last test below.
  EXPECT_EQ(item.fields[5].date, 130702107090000000ull);
}

// The type column tells the kinds apart by number: -20 for a file, -10 for a folder and 0 for a
// volume.
TEST_F(ItemTest, FoldersAndVolumesShowTheirOwnTypeValue) {
  const sObjID docs = IdOf({u"C:", u"docs"});
  xItemQuery folder(26, &docs);
  folder.Execute(&engine_);
  ASSERT_EQ(folder.record.fields.size(), 6u);
  EXPECT_EQ(folder.record.fields[0].value, -10);
  EXPECT_EQ(folder.color, 0u) << "type 26 is not tagged with a folder";
  // A node without dates: the text is kept and the date is 0.
  EXPECT_EQ(folder.record.fields[5].text, u"N/A");
  EXPECT_EQ(folder.record.fields[5].date, 0u);

  const sObjID d = IdOf({u"D"});
  xItemQuery volume(25, &d);
  volume.Execute(&engine_);
  ASSERT_EQ(volume.record.fields.size(), 6u);
  EXPECT_EQ(volume.record.fields[0].value, 0);
}

// An unknown item is a finished request, not a failed one; callers recognise it by the missing
// fields.
TEST_F(ItemTest, AnUnknownItemIsAnsweredWithoutFields) {
  const sObjID unknown = Unknown();
  xItemQuery query(25, &unknown);
  query.Execute(&engine_);
  EXPECT_EQ(query.State(), abi::kAnswered);
  EXPECT_TRUE(query.record.fields.empty());
  EXPECT_TRUE(query.record.text.empty());
}

// Groups are counted from the right, so the first may be shorter: 1234567 gives 1, 234 and 567.
// The cases 999 and 1000 sit on either side of the first space, and the last is the largest 64-bit
// value with its 20 digits.
TEST(ItemTexts, SizeTextGroupsDigitsByThree) {
  const std::pair<uint64_t, const char16_t*> cases[] = {
      {0, u"0"},
      {999, u"999"},
      {1000, u"1 000"},
      {1234567, u"1 234 567"},
      {5000000000ull, u"5 000 000 000"},
      {~0ull, u"18 446 744 073 709 551 615"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(SizeText(bytes), text) << bytes;
}

// Both slashes count as separators, so the dot in dir.d\file belongs to the folder and gives no
// extension. A dot at the start or the end of the name counts: .profile is all extension, and
// name. gives a single dot.
TEST(ItemTexts, ExtensionIsTakenAfterTheLastSeparator) {
  const std::pair<const char16_t*, const char16_t*> cases[] = {
      {u"report.final.txt", u".txt"}, {u"b", u""},        {u".profile", u".profile"}, {u"name.", u"."},
      {u"dir.d\\file", u""},          {u"dir.d/file", u""}, {u"a\\b.c", u".c"},        {u"", u""},
  };
  for (const auto& [name, extension] : cases) EXPECT_EQ(ExtensionOf(WString(name)), extension);
}

TEST(ItemTexts, ParseDateTextReadsFixedPositions) {
  os::FileTime noon = 0;
  // The 0 after the month is the day of the week, which the conversion ignores. The text has the
  // day first, so 01.02.2003 is 1 February.
  ASSERT_TRUE(os::SystemTimeToFileTime(os::SystemTime{2003, 2, 0, 1, 12, 0, 0, 0}, &noon));
  const std::pair<const char16_t*, os::FileTime> cases[] = {
      {u"07.03.2015 14:05:09", 130702107090000000ull},
      {u"01-02-2003T12:00:00", noon},       // the characters between the pieces are not checked
      {u"01.02.2003 12", noon},             // missing pieces read as 0
      {u"", 0},                             // day 0: no valid moment
      {u"N/A", 0},
      {u"31.02.2015 10:00:00", 0},          // no 31 February
      {u"07.03.2015 25:00:00", 0},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(ParseDateText(WString(text)), expected) << WString(text).ToUtf8();
}

}  // namespace
}  // namespace salvor::browsetest
