// The records a host posts (kit/posted_*.h) have the layout the plug-in's factory reads
// when it copies a posted record (the build asserts the offsets): a copy made the
// factory's way reads every value back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/drive_form_answer.h"
#include "kit/posted_cancel.h"
#include "kit/posted_ids.h"
#include "kit/posted_init.h"
#include "kit/posted_recover.h"
#include "kit/posted_user_form.h"
#include "records/s_cancel.h"
#include "records/s_init.h"
#include "records/s_obj_id.h"
#include "records/s_recover.h"
#include "records/s_user_form.h"

namespace salvor {
namespace {

// The factory's copy: the record class assigned from the object PostQuery received.
template <typename Record>
Record CopiedByThePlugin(const kit::PostedRecordBase& posted) {
  // Returning by value lets callers pass a temporary posted record: it lives until the end of the
  // calling expression, when the copy is already complete. The cast checks nothing at run time, so
  // Record has to be the class whose layout the posted object mimics.
  Record copy;
  copy = *static_cast<const Record*>(posted.record());
  return copy;
}

TEST(PostedRecords, ThePluginsCopyReadsEveryValue) {
  // Own half first, then the parent, each in the order id, root_id, sub_id, type. The halves
  // differ in id (7 and 3) and type (1 and 2), so swapped halves fail the checks below.
  const kit::ObjID file{{7, ~uint64_t{0}, 0, 1}, {3, ~uint64_t{0}, 0, 2}};
  const sObjID id = CopiedByThePlugin<sObjID>(kit::PostedObjID(file));
  EXPECT_EQ(id.id, 7u);
  EXPECT_EQ(id.root_id, ~uint64_t{0});
  EXPECT_EQ(id.type, 1u);
  EXPECT_EQ(id.parent.id, 3u);
  EXPECT_EQ(id.parent.type, 2u);

  kit::Init values;
  values.fname = u"D:\\images\\disk.dmp";
  values.data = {1, 2, 3};
  values.passValue = 4;
  values.silentMode = 1;
  values.lastFlag = 9;
  // Declared outside the block because the values are compared after posted is destroyed: an
  // assignment that kept pointers into the posted string or bytes would then read released memory.
  sInit init;
  {
    const kit::PostedInit posted(values);
    init = CopiedByThePlugin<sInit>(posted);
  }  // the copy shares no memory with the posted record
  EXPECT_EQ(init.fname, u"D:\\images\\disk.dmp");
  EXPECT_EQ(init.data, (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(init.passValue, 4);
  EXPECT_EQ(init.silentMode, 1);
  EXPECT_EQ(init.lastFlag, 9);
  // Never set in values, so zero here shows that no neighbouring field spills into it.
  EXPECT_EQ(init.openExisting, 0);

  const sCancel cancel = CopiedByThePlugin<sCancel>(kit::PostedCancel({1, 0}));
  EXPECT_EQ(cancel.stopRecover, 1);
  EXPECT_EQ(cancel.stopParse, 0);

  const sRecover recover =
      CopiedByThePlugin<sRecover>(kit::PostedRecover({u"/out", {kit::TopLayerMarker(), file}, {5, 6}}));
  EXPECT_EQ(recover.fname, u"/out");
  ASSERT_EQ(recover.objects.size(), 2u);
  // The kit writes the marker and the record side's own constant is compared with it, parent
  // included, so both definitions have to agree.
  EXPECT_TRUE(recover.objects[0].EqualsWithParent(sObjID(kTopLayerMarker)));
  EXPECT_EQ(recover.objects[1].id, 7u);
  EXPECT_EQ(recover.objects[1].parent.id, 3u);
  EXPECT_EQ(recover.data, (std::vector<uint8_t>{5, 6}));
}

TEST(PostedRecords, TheDriveFormAnswerSelectsTheChosenRow) {
  kit::UserForm drives;
  drives.idDialog = abi::kFormDrives;
  kit::Control text;
  text.text = u"Select drive to scan";
  kit::Control table;
  table.type = 4;
  table.table.header = {u"Type", u"Name", u"File System", u"Size(Mb)"};
  for (const char16_t* name : {u"C", u"D"}) {
    kit::Field kind;
    // The D row gets 22 and the C row 23, so the value read back tells which row it came from.
    kind.value = name[0] == u'D' ? 22 : 23;
    kind.flags = 0x04;
    kind.kinds = {4};
    kit::Field cell;
    cell.text = name;
    cell.flags = 0x01;
    cell.kinds = {1};
    table.table.rows.push_back({kind, cell, cell, cell});
  }
  drives.controls = {text, table};

  // No row is named E, so there is no answer at all; D is in the second row, which becomes
  // selection 1 below.
  EXPECT_FALSE(kit::AnswerDriveForm(drives, u"E").has_value());
  const auto answer = kit::AnswerDriveForm(drives, u"D");
  ASSERT_TRUE(answer.has_value());
  const sUserForm form = CopiedByThePlugin<sUserForm>(kit::PostedUserForm(*answer));
  EXPECT_EQ(form.idDialog, 7u);
  ASSERT_EQ(form.controls.size(), 2u);
  EXPECT_EQ(form.controls[0].text, u"Select drive to scan");
  const sTableEx& rows = form.controls[1].table;
  EXPECT_EQ(form.controls[1].type, 4);
  EXPECT_EQ(rows.selection, 1);
  EXPECT_EQ(rows.mark, -1);
  ASSERT_EQ(rows.header.size(), 4u);
  EXPECT_EQ(rows.header[3], u"Size(Mb)");
  ASSERT_EQ(rows.rows.size(), 2u);
  ASSERT_EQ(rows.rows[1].size(), 4u);
  EXPECT_EQ(rows.rows[1][0].value, 22);
  EXPECT_EQ(rows.rows[1][1].text, u"D");
  EXPECT_EQ(rows.rows[1][1].kinds.ToVector(), (std::vector<int32_t>{1}));
}

}  // namespace
}  // namespace salvor
