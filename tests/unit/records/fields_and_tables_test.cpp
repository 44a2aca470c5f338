/*
 * Checks how fields, tables, parameter lists and report rows cross between record objects and
 * plain structs. Marshal writes field and row texts with their full length, whereas Unmarshal cuts
 * them at the first zero character, so a round trip can shorten them. A negative count or a null
 * array in a plain struct gives an empty part, not a failure. Tables replace their old contents on
 * Unmarshal, while sParamsList appends. Field flags matter on the way out, where Marshal clears
 * the unmarked parts in the record as well; Unmarshal does not filter by them.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "records/s_field.h"
#include "records/s_field_table.h"
#include "records/s_params_list.h"
#include "records/s_report_row.h"
#include "records/s_table.h"
#include "records/s_table_ex.h"
#include "record_test_support.h"

namespace salvor {
namespace {

using test::OwnedBstr;
using test::ResourceNumber;
using test::U8;
using test::Utf8OfBstr;

// The text constructor sets flag 0x01 and kind 1, the number constructor flag 0x04 and kind 4.
// Marshal goes by these flags, so a number without 0x04 would go out as 0.
TEST(Fields, ConstructorsSetFlagsAndKinds) {
  const sSimpleField text(WString(u"abc"));
  EXPECT_EQ(text.flags, 0x01u);
  EXPECT_EQ(text.kinds, std::vector<int32_t>{1});
  const sSimpleField number(42);
  EXPECT_EQ(number.flags, 0x04u);
  EXPECT_EQ(number.value, 42);
  EXPECT_EQ(number.kinds, std::vector<int32_t>{4});
  const sField named(WString(u"Size"), 7);
  EXPECT_EQ(U8(named.name), "Size");
  EXPECT_EQ(named.flags, 0x04u);
  const sSimpleField empty;
  EXPECT_EQ(empty.flags, 0u);
  EXPECT_TRUE(empty.kinds.empty());
}

// The flags decide which of value, text, date and size survive Marshal; the column name and the
// kinds pass through in every case.
TEST(Fields, MarshalClearsWhatTheFlagsDoNotMarkValid) {
  struct Case {
    uint32_t flags;
    bool keepValue, keepText, keepDate, keepSize;
  };
  // 0x01 keeps the text and 0x04 the value. 0x0B is 0x01, 0x02 and 0x08 together and keeps text
  // and date. 0x11 adds 0x10 to the text flag and so keeps the size, which 0x20 alone does too.
  const Case cases[] = {
      {0x01, false, true, false, false}, {0x04, true, false, false, false}, {0x0B, false, true, true, false},
      {0x11, false, true, false, true},  {0x20, false, false, false, true}, {0x00, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    // Built anew in each pass because Marshal changes the record: the text is not assigned again
    // below, so a reused field would stay without it after the first case that clears it.
    sField field(WString(u"col"), WString(u"text"));
    field.flags = c.flags;
    field.value = -5;
    field.date = 0x0123456789ABCDEF;
    field.size = 4096;
    field.kinds = {8, 1};
    mField* plain = nullptr;
    ASSERT_TRUE(field.Marshal(&plain));
    EXPECT_EQ(plain->simple.flags, c.flags);
    EXPECT_EQ(plain->simple.value, c.keepValue ? -5 : 0);
    EXPECT_EQ(Utf8OfBstr(plain->simple.text), c.keepText ? "text" : "");
    // The 64-bit date travels as two halves: 0x0123456789ABCDEF splits into low 0x89ABCDEF and
    // high 0x01234567.
    EXPECT_EQ(plain->simple.dateLow, c.keepDate ? 0x89ABCDEFu : 0u);
    EXPECT_EQ(plain->simple.dateHigh, c.keepDate ? 0x01234567u : 0u);
    EXPECT_EQ(plain->simple.size, c.keepSize ? 4096u : 0u);
    ASSERT_EQ(plain->simple.kindsCount, 2);
    EXPECT_EQ(plain->simple.kinds[0], 8);
    EXPECT_EQ(plain->simple.kinds[1], 1);
    EXPECT_EQ(Utf8OfBstr(plain->name), "col");
    // The record itself is cleared the same way.
    EXPECT_EQ(field.value, c.keepValue ? -5 : 0);
    EXPECT_EQ(field.text.empty(), !c.keepText);
    EXPECT_EQ(field.date, c.keepDate ? 0x0123456789ABCDEFu : 0u);
    EXPECT_EQ(field.size, c.keepSize ? 4096u : 0u);
    field.FreeMarshaled(plain);
  }
}

TEST(Fields, NumberFieldMarshalsWithEmptyNotNullText) {
  sSimpleField number(3);
  mSimpleField* plain = nullptr;
  ASSERT_TRUE(number.Marshal(&plain));
  // Only 0x04 is set, so there is no text to send, but the receiver still gets an allocated string
  // of length 0 and need not test for null.
  ASSERT_NE(plain->text, nullptr);
  EXPECT_EQ(SysStringLen(plain->text), 0u);
  number.FreeMarshaled(plain);
  EXPECT_TRUE(number.FreeMarshaled(nullptr));
}

TEST(Fields, UnmarshalResetsThenTakesEveryPart) {
  OwnedBstr text(std::u16string_view(u"a\0b", 3));  // cut at the zero character
  int32_t kinds[] = {16};
  mField plain{};
  // Members run value, text, flags, dateLow, dateHigh, size, kinds, kindsCount.
  plain.simple = {7, text.get(), 0x11, 0x10, 0x20, 512, kinds, 1};
  plain.name = ResourceNumber(7);  // a string resource; the plug-in has no string table
  sField field(WString(u"old"), WString(u"old"));
  field.kinds = {1, 2, 3};
  ASSERT_TRUE(field.Unmarshal(&plain));
  // Flags 0x11 lack 0x04, yet the 7 is taken: Unmarshal keeps parts that Marshal would clear.
  EXPECT_EQ(field.value, 7);
  EXPECT_EQ(U8(field.text), "a");
  EXPECT_EQ(field.flags, 0x11u);
  // The high half 0x20 moves up 32 bits and joins the low half 0x10.
  EXPECT_EQ(field.date, 0x0000002000000010u);
  EXPECT_EQ(field.size, 512u);
  EXPECT_EQ(field.kinds, std::vector<int32_t>{16});
  EXPECT_TRUE(field.name.empty());

  // Through the simple form only the simple part changes.
  plain.simple.kinds = nullptr;  // null array with a count: no kinds
  // 65535 is the largest 16-bit number, the top of the range that Windows reads as a resource
  // number and not as an address.
  plain.simple.text = ResourceNumber(65535);
  field.name = WString(u"kept");
  // The argument's type picks the overload for mSimpleField, which knows nothing of the column
  // name.
  field.Unmarshal(&plain.simple);
  EXPECT_TRUE(field.kinds.empty());
  EXPECT_TRUE(field.text.empty());
  EXPECT_EQ(U8(field.name), "kept");
}

TEST(Fields, EmbeddedZeroSurvivesMarshalButNotUnmarshal) {
  const char16_t raw[] = {u'a', 0, u'b'};
  // The explicit length of 3 keeps the zero inside the string; without it the text would normally
  // end after the first character.
  sSimpleField field{WString(raw, 3)};
  mSimpleField* plain = nullptr;
  ASSERT_TRUE(field.Marshal(&plain));
  EXPECT_EQ(SysStringLen(plain->text), 3u);
  sSimpleField back;
  back.Unmarshal(plain);
  // Only the a before the zero is left, although the struct carried three characters.
  EXPECT_EQ(back.text.length(), 1);
  field.FreeMarshaled(plain);
}

TEST(Tables, FieldTableRoundTripKeepsHeaderRowsAndSelection) {
  sTableEx table;
  table.header = {WString(u"Name"), WString(u"Size")};
  // Rows may differ in length: 2, 0 and 1 cells here, so rowLengths has to be consulted for each
  // row before a cell is read.
  table.rows = {{sSimpleField(WString(u"a")), sSimpleField(1)}, {}, {sSimpleField(WString(u"c"))}};
  table.mark = 3;
  table.selection = 0;
  mTableEx* plain = nullptr;
  ASSERT_TRUE(table.Marshal(&plain));
  ASSERT_EQ(plain->table.headerCount, 2);
  EXPECT_EQ(Utf8OfBstr(plain->table.header[1]), "Size");
  ASSERT_EQ(plain->table.rowCount, 3);
  EXPECT_EQ(plain->table.rowLengths[0], 2);
  EXPECT_EQ(plain->table.rowLengths[1], 0);
  EXPECT_EQ(plain->table.rows[0][1].value, 1);
  EXPECT_EQ(plain->mark, 3);

  sTableEx back;
  ASSERT_TRUE(back.Unmarshal(plain));
  EXPECT_EQ(back.header.size(), 2u);
  ASSERT_EQ(back.rows.size(), 3u);
  EXPECT_EQ(back.rows[0].size(), 2u);
  // The empty row keeps its place, so the row holding c is still at index 2.
  EXPECT_TRUE(back.rows[1].empty());
  EXPECT_EQ(U8(back.rows[2][0].text), "c");
  EXPECT_EQ(back.mark, 3);
  EXPECT_EQ(back.selection, 0);
  table.FreeMarshaled(plain);

  // The plain table form of the same record has no mark or selection.
  mFieldTable* bare = nullptr;
  // The pointer's type picks the overload, so one record serves both struct forms.
  ASSERT_TRUE(table.Marshal(&bare));
  EXPECT_EQ(bare->rowCount, 3);
  table.FreeMarshaled(bare);
  EXPECT_EQ(sTableEx().selection, -1);
  EXPECT_EQ(sTableEx().mark, -1);
}

TEST(Tables, TextTableWithTitlesAndNoRows) {
  OwnedBstr a(u"One"), b(u"Two");
  BSTR titles[] = {a.get(), b.get()};
  // The titles are valid but there are no rows, so the old row already in the record has to go.
  mTable plain{titles, 2, nullptr, nullptr, 0};
  sTable table;
  table.rows = {{WString(u"old")}};
  ASSERT_TRUE(table.Unmarshal(&plain));
  ASSERT_EQ(table.header.size(), 2u);
  EXPECT_EQ(U8(table.header[0]), "One");
  EXPECT_TRUE(table.rows.empty());
}

// mTable holds rowLengths before rowCount, while mFieldTable has rowCount first. The two layouts
// are not interchangeable, and values listed by position must follow the right one.
TEST(Tables, TextTableRowsInTheSwappedOrder) {
  sTable table;
  table.header = {WString(u"H")};
  table.rows = {{WString(u"r0c0"), WString(u"r0c1")}, {}};
  mTable* plain = nullptr;
  ASSERT_TRUE(table.Marshal(&plain));
  ASSERT_EQ(plain->rowCount, 2);
  EXPECT_EQ(plain->rowLengths[0], 2);
  EXPECT_EQ(plain->rowLengths[1], 0);
  EXPECT_EQ(Utf8OfBstr(plain->rows[0][1]), "r0c1");
  sTable back;
  back.Unmarshal(plain);
  ASSERT_EQ(back.rows.size(), 2u);
  EXPECT_EQ(U8(back.rows[0][1]), "r0c1");
  EXPECT_TRUE(back.rows[1].empty());
  table.FreeMarshaled(plain);
}

TEST(Tables, BadCountsGiveEmptyParts) {
  OwnedBstr cell(u"cell");
  BSTR row0[] = {cell.get()};
  BSTR* rows[] = {row0, nullptr};
  int32_t lengths[] = {-4, 3};  // negative length; a null row with a length
  BSTR titles[] = {ResourceNumber(7)};
  mTable plain{titles, 1, rows, lengths, 2};
  sTable table;
  ASSERT_TRUE(table.Unmarshal(&plain));
  // A title that cannot be resolved stays as an empty entry, so the number of columns is
  // unchanged.
  ASSERT_EQ(table.header.size(), 1u);
  EXPECT_TRUE(table.header[0].empty());
  // Both rows remain, each without cells, so row indexes still match the source array.
  ASSERT_EQ(table.rows.size(), 2u);
  EXPECT_TRUE(table.rows[0].empty());
  EXPECT_TRUE(table.rows[1].empty());

  // The arrays are valid this time; the negative counts alone empty both parts, including the
  // title and rows read just before.
  mTable negative{titles, -1, rows, nullptr, -2};
  table.Unmarshal(&negative);
  EXPECT_TRUE(table.header.empty());
  EXPECT_TRUE(table.rows.empty());

  // The opposite case: counts of 5 and 7 with null arrays must not be followed.
  mFieldTable fields{nullptr, 5, nullptr, 7, nullptr};
  sFieldTable ft;
  ft.header = {WString(u"x")};
  ft.Unmarshal(&fields);
  EXPECT_TRUE(ft.header.empty());
  EXPECT_TRUE(ft.rows.empty());
}

// An empty list gives no array at all. Otherwise the array has one more slot than count, holding a
// null that ends it.
TEST(ParamsList, MarshalTerminatesTheArrayAndCountsStrings) {
  sParamsList list;
  mParamsList* plain = nullptr;
  ASSERT_TRUE(list.Marshal(&plain));
  EXPECT_EQ(plain->strings, nullptr);
  EXPECT_EQ(plain->count, 0);
  list.FreeMarshaled(plain);

  list.Add(WString(u"k1"), WString(u"v1"));
  // The empty value must go out as an allocated empty string, since a null at strings[3] would
  // look like the end of the array.
  list.Add(WString(u"k2"), WString());
  ASSERT_TRUE(list.Marshal(&plain));
  // Strings are counted, not pairs: two pairs give 4, and the closing null at index 4 is left out
  // of the count.
  ASSERT_EQ(plain->count, 4);
  EXPECT_EQ(Utf8OfBstr(plain->strings[0]), "k1");
  EXPECT_EQ(Utf8OfBstr(plain->strings[3]), "");
  EXPECT_NE(plain->strings[3], nullptr);
  EXPECT_EQ(plain->strings[4], nullptr);
  list.FreeMarshaled(plain);
  EXPECT_TRUE(list.FreeMarshaled(nullptr));
}

// Three strings make one full pair, and the third is dropped. Together with the pair already in
// the list that gives two. The value is cut at its zero character, to va.
TEST(ParamsList, UnmarshalAppendsCompletePairsOnly) {
  OwnedBstr a(u"name"), b(std::u16string_view(u"va\0lue", 6)), c(u"orphan");
  BSTR three[] = {a.get(), b.get(), c.get(), nullptr};
  mParamsList plain{three, 3};
  sParamsList list;
  list.Add(WString(u"first"), WString(u"1"));
  ASSERT_TRUE(list.Unmarshal(&plain));
  ASSERT_EQ(list.pairs.size(), 2u);
  EXPECT_EQ(U8(list.pairs[0].first), "first");
  EXPECT_EQ(U8(list.pairs[1].first), "name");
  EXPECT_EQ(U8(list.pairs[1].second), "va");

  // A null string inside the count reads as empty and does not end the list, so this still adds a
  // pair.
  BSTR withNull[] = {nullptr, a.get()};
  mParamsList nulls{withNull, 2};
  list.Unmarshal(&nulls);
  ASSERT_EQ(list.pairs.size(), 3u);
  EXPECT_TRUE(list.pairs[2].first.empty());

  // None of these holds a full pair: one string, a negative count, and a count of 8 without an
  // array. The list must stay at three pairs.
  for (mParamsList bad : {mParamsList{three, 1}, mParamsList{three, -6}, mParamsList{nullptr, 8}}) {
    list.Unmarshal(&bad);
    EXPECT_EQ(list.pairs.size(), 3u);
  }
}

TEST(ReportRow, RoundTripCutsAtZero) {
  const char16_t raw[] = {u'r', u'o', 0, u'w'};
  sReportRow row(WString(raw, 4), -3);
  mReportRow* plain = nullptr;
  ASSERT_TRUE(row.Marshal(&plain));
  // All four characters go out, including the zero; the cut to ro happens only when they are read
  // back.
  EXPECT_EQ(SysStringLen(plain->text), 4u);
  EXPECT_EQ(plain->value, -3);
  sReportRow back;
  back.Unmarshal(plain);
  EXPECT_EQ(U8(back.text), "ro");
  EXPECT_EQ(back.value, -3);
  row.FreeMarshaled(plain);
  mReportRow nulls{nullptr, 1};
  back.Unmarshal(&nulls);
  EXPECT_TRUE(back.text.empty());
}

}  // namespace
}  // namespace salvor
