/*
 * Marshals records to their plain structs, checks the raw counts and pointers there, then reads
 * the structs back with Unmarshal and compares fields or ToString texts. A struct made by Marshal
 * is handed to FreeMarshaled of the record that made it once the last check on it is done. The
 * tests also fix how null pointers, zero counts and receivers that already hold data are treated.
 * This differs between records: at length 0 sInit keeps its old buffer, while sRecover clears it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "records/s_corrupt.h"
#include "records/s_init.h"
#include "records/s_produc_feature.h"
#include "records/s_progress.h"
#include "records/s_progress_ex.h"
#include "records/s_recover.h"
#include "records/s_user_form.h"
#include "record_test_support.h"

namespace salvor {
namespace {

using test::OwnedBstr;
using test::U8;
using test::Utf8OfBstr;

TEST(Init, MarshalCopiesDataOnlyWhenThereIsSome) {
  sInit init;
  init.fname = WString(u"C:\\images\\disk.dmp");
  init.openExisting = 1;
  init.silentMode = 1;
  init.lastFlag = 7;
  mInit* plain = nullptr;
  ASSERT_TRUE(init.Marshal(&plain));
  // Empty data gives a null pointer with length 0, not a pointer to an empty block.
  EXPECT_EQ(plain->data, nullptr);
  EXPECT_EQ(plain->length, 0);
  EXPECT_EQ(Utf8OfBstr(plain->fname), "C:\\images\\disk.dmp");
  EXPECT_EQ(plain->openExisting, 1);
  EXPECT_EQ(plain->silentMode, 1);
  EXPECT_EQ(plain->lastFlag, 7);
  init.FreeMarshaled(plain);

  init.data = {1, 2, 3};
  ASSERT_TRUE(init.Marshal(&plain));
  ASSERT_EQ(plain->length, 3);
  EXPECT_EQ(plain->data[2], 3);
  init.FreeMarshaled(plain);
  // The text leaves out lastFlag, 7 here, and the data bytes, so equal texts do not prove equal
  // records.
  EXPECT_EQ(U8(init.ToString()), "fname=C:\\images\\disk.dmp inContainer=0 openExisting=1 passValue=0 silentMode=1");
}

// Each case starts with data {4, 5}. A length of zero or less leaves it alone, a positive length
// replaces it with that many bytes, and a positive length with a null pointer empties it.
TEST(Init, UnmarshalKeepsOrDropsTheBuffer) {
  struct Case {
    const char* what;
    bool bytes;
    int32_t length;
    std::vector<uint8_t> expected;
  };
  const Case cases[] = {
      {"length 0 keeps the data", true, 0, {4, 5}},
      {"negative length counts as 0", true, -3, {4, 5}},
      {"length with bytes replaces", true, 2, {0xAA, 0xBB}},
      {"length 5 with a null pointer drops the data", false, 5, {}},
  };
  // Three bytes stand against a length of 2, so 0xCC must not turn up in the result.
  uint8_t source[] = {0xAA, 0xBB, 0xCC};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sInit init;
    init.data = {4, 5};
    mInit plain{};
    plain.data = c.bytes ? source : nullptr;
    plain.length = c.length;
    plain.passValue = 3;
    ASSERT_TRUE(init.Unmarshal(&plain));
    EXPECT_EQ(init.data, c.expected);
    // fname is null in the zeroed struct and reads as an empty string.
    EXPECT_TRUE(init.fname.empty());
    EXPECT_EQ(init.passValue, 3);
  }
  // Assignment copies the buffer: changing a.data[0] to 2 leaves b at 1.
  sInit a, b;
  a.data = {1};
  b = a;
  a.data[0] = 2;
  EXPECT_EQ(b.data, std::vector<uint8_t>{1});
}

TEST(Progress, TraceTextsAndRows) {
  sProgress progress(WString(u"Reading"), 40, 1, 2);
  EXPECT_EQ(U8(progress.ToString()), "action=Reading percent=40 type=1 k=2");
  mProgress* plain = nullptr;
  ASSERT_TRUE(progress.Marshal(&plain));
  EXPECT_EQ(plain->percent, 40);
  EXPECT_EQ(plain->k, 2);
  sProgress back;
  back.Unmarshal(plain);
  EXPECT_EQ(U8(back.ToString()), U8(progress.ToString()));
  progress.FreeMarshaled(plain);

  sProgressEx ex;
  ex.action = WString(u"Scan");
  ex.percent = 100;
  ex.readAverage = 1048576;
  mProgressEx* plainEx = nullptr;
  ASSERT_TRUE(ex.Marshal(&plainEx));
  EXPECT_EQ(plainEx->rowCount, 0);
  EXPECT_EQ(plainEx->rows, nullptr);
  // plainEx is filled again by the next Marshal, so this struct has to be released first or its
  // address is lost.
  ex.FreeMarshaled(plainEx);
  ex.rows = {sReportRow(WString(u"Files"), 12), sReportRow(WString(u"Folders"), 3)};
  ASSERT_TRUE(ex.Marshal(&plainEx));
  ASSERT_EQ(plainEx->rowCount, 2);
  EXPECT_EQ(Utf8OfBstr(plainEx->rows[1].text), "Folders");
  EXPECT_EQ(plainEx->readAverage, 1048576);
  sProgressEx backEx;
  backEx.Unmarshal(plainEx);
  ASSERT_EQ(backEx.rows.size(), 2u);
  EXPECT_EQ(backEx.rows[0].value, 12);
  ex.FreeMarshaled(plainEx);
  // The two rows set above do not appear in the text, which is why they are checked one by one.
  EXPECT_EQ(U8(ex.ToString()), "action=Scan percent=100 type=0 k=0, readAverage=1048576");
}

TEST(Corrupt, RoundTripAndTraceText) {
  sCorrupt report;
  report.caption = WString(u"Damage");
  report.short_text = WString(u"bad sector");
  report.msg = WString(u"at 0x100");
  report.percent = 12;
  report.show = 1;
  mCorrupt* plain = nullptr;
  ASSERT_TRUE(report.Marshal(&plain));
  EXPECT_EQ(Utf8OfBstr(plain->short_text), "bad sector");
  sCorrupt back;
  back.Unmarshal(plain);
  report.FreeMarshaled(plain);
  // The struct from report is already freed here, so a correct text shows that back holds its own
  // copies of the strings.
  EXPECT_EQ(U8(back.ToString()), "caption=Damage short_text=bad sector msg=at 0x100 percent=12 show=1");
  // back still holds the values read above; null strings and zeros must overwrite them, not leave
  // them in place.
  mCorrupt nulls{};
  back.Unmarshal(&nulls);
  EXPECT_EQ(U8(back.ToString()), "caption= short_text= msg= percent=0 show=0");
}

TEST(UserForm, ControlsWithTablesRoundTrip) {
  sUserForm form;
  form.idDialog = 0x1F;
  form.stringParam = WString(u"param");
  // Needs more than 32 bits on purpose. The plain struct carries 0x100000002 whole, while the
  // trace text at the end shows only the low half, 2.
  form.numParam = 0x100000002;
  sControl question(kControlText);
  question.text = WString(u"Search for orphaned folders?");
  sControl list(kControlTable);
  list.table.header = {WString(u"Drive")};
  // Each inner list is a row of one cell, so the marshalled table has rowCount 2 and D: comes back
  // at rows[1][0].
  list.table.rows = {{sSimpleField(WString(u"C:"))}, {sSimpleField(WString(u"D:"))}};
  list.table.selection = 1;
  sControl ok(kControlButton);
  ok.text = WString(u"&Ok");
  ok.cmd = 0x83;
  ok.cmdGUI = 3;
  ok.defaultButton = 1;
  form.controls = {question, list, ok};

  mUserForm* plain = nullptr;
  ASSERT_TRUE(form.Marshal(&plain));
  ASSERT_EQ(plain->controlsCount, 3);
  EXPECT_EQ(plain->numParam, 0x100000002u);
  EXPECT_EQ(plain->pad, 0u);
  const mControl& button = plain->controls[2];
  EXPECT_EQ(button.type, 1);
  EXPECT_EQ(button.cmd, 0x83);
  EXPECT_EQ(button.defaultButton, 1);
  // The button's table was not touched, so mark arrives with its default of -1.
  EXPECT_EQ(button.table.mark, -1);
  EXPECT_EQ(plain->controls[1].table.selection, 1);
  EXPECT_EQ(plain->controls[1].table.table.rowCount, 2);

  sUserForm back;
  back.Unmarshal(plain);
  ASSERT_EQ(back.controls.size(), 3u);
  // Selection and cells are compared directly because the trace text of a control does not include
  // its table.
  EXPECT_EQ(back.controls[1].table.selection, 1);
  EXPECT_EQ(U8(back.controls[1].table.rows[1][0].text), "D:");
  EXPECT_EQ(U8(back.ToString()), U8(form.ToString()));
  form.FreeMarshaled(plain);

  // idDialog and cmd print in hexadecimal without a prefix: 0x1F gives 1f and 0x83 gives 83. The
  // table control shows only an empty text and its type.
  EXPECT_EQ(U8(form.ToString()),
            "idDialog=1f stringParam=param numParam=2\ncontrols\n"
            "text=Search for orphaned folders? type=0 cmd=0 cmdGUI=0 defaultButton=0\n"
            "text= type=4 cmd=0 cmdGUI=0 defaultButton=0\n"
            "text=&Ok type=1 cmd=83 cmdGUI=3 defaultButton=1\n");
  const sControl fresh(kControlMessage);
  EXPECT_EQ(fresh.type, 2);
  EXPECT_EQ(fresh.table.selection, -1);
  EXPECT_EQ(fresh.option, 0);
}

TEST(Recover, ObjectsAndDataRoundTrip) {
  sRecover request;
  mRecover* plain = nullptr;
  ASSERT_TRUE(request.Marshal(&plain));
  EXPECT_EQ(plain->objectsCount, 0);
  EXPECT_EQ(plain->data, nullptr);
  sRecover back;
  // Filled beforehand so that reading the empty request has something to clear, in objects as well
  // as in data.
  back.objects = {sObjID()};
  back.data = {1};
  back.Unmarshal(plain);
  EXPECT_TRUE(back.objects.empty());
  EXPECT_TRUE(back.data.empty());
  request.FreeMarshaled(plain);

  request.fname = WString(u"D:\\out");
  request.objects = {sObjID(sBaseID(5, 1, 0), sBaseID(2, 1, 0)), sObjID(sBaseID(6, 1, 0), sBaseID(2, 1, 0))};
  request.data = {0xDE, 0xAD};
  ASSERT_TRUE(request.Marshal(&plain));
  ASSERT_EQ(plain->objectsCount, 2);
  EXPECT_EQ(plain->objects[1].own.id, 6u);
  EXPECT_EQ(plain->objects[1].parent.id, 2u);
  EXPECT_EQ(plain->length, 2);
  back.Unmarshal(plain);
  ASSERT_EQ(back.objects.size(), 2u);
  EXPECT_TRUE(back.objects[0].EqualsWithParent(request.objects[0]));
  EXPECT_EQ(back.data, request.data);
  request.FreeMarshaled(plain);
  // One block of text follows per object, but the two data bytes are not mentioned.
  EXPECT_EQ(U8(request.ToString()), "fname=D:\\out\nobjects:\n" + U8(request.objects[0].ToString()) + "\n" +
                                        U8(request.objects[1].ToString()) + "\n");
}

TEST(ProducFeature, EightFlagBytes) {
  sProducFeature features;
  std::memset(features.flags, 1, sizeof features.flags);
  mProducFeature* plain = nullptr;
  ASSERT_TRUE(features.Marshal(&plain));
  for (uint8_t flag : plain->flags) EXPECT_EQ(flag, 1);
  // Changing only the last byte shows that back reads from the struct and reaches index 7: flag 6
  // stays 1 while flag 7 becomes 0.
  plain->flags[7] = 0;
  sProducFeature back;
  back.Unmarshal(plain);
  EXPECT_EQ(back.flags[6], 1);
  EXPECT_EQ(back.flags[7], 0);
  features.FreeMarshaled(plain);
}

}  // namespace
}  // namespace salvor
