// The records a host posts (kit/posted_*.h) have the layout the plug-in's factory reads
// when it copies a posted record: the plug-in's record classes and the exported object
// layouts agree member by member on this target, and a copy made the factory's way
// reads every value back.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "abi/posted_record_objects.h"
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

// Measures the distance in bytes between two live addresses, which also works for classes with
// virtual tables or bases, where offsetof is not guaranteed. The member must belong to that very
// object, or the difference means nothing.
template <typename Object, typename Member>
std::ptrdiff_t OffsetIn(const Object& object, const Member& member) {
  return reinterpret_cast<const char*>(&member) - reinterpret_cast<const char*>(&object);
}

// One row of the comparison: a label for the failure message, then the plug-in's number and the
// posted object's. Both offsets and sizes go through it.
struct Layout {
  const char* member;
  std::ptrdiff_t plugin;
  std::ptrdiff_t posted;
};

void ExpectSame(const std::vector<Layout>& rows) {
  // EXPECT rather than ASSERT, so one run lists all the members that differ instead of stopping at
  // the first.
  for (const Layout& row : rows) EXPECT_EQ(row.plugin, row.posted) << row.member;
}

// Offsets catch a member that moved, and sizes catch one added at the end, which would also shift
// each later element of an array of these records.
TEST(PostedRecords, LayoutsMatchThePluginsRecordClasses) {
  // These objects are only measured, so their default values do not matter.
  const sObjID id;
  // In this layout the identifier's own numbers sit in a nested `own` part, while sObjID reaches
  // them directly; only the distance from the start has to agree.
  const abi::ObjIDObject idView{};
  const sInit init;
  const abi::InitObject initView{};
  const sCancel cancel;
  const abi::CancelObject cancelView{};
  const sRecover recover;
  const abi::RecoverObject recoverView{};
  const sSimpleField field;
  const abi::SimpleFieldObject fieldView{};
  const sControl control;
  const abi::ControlObject controlView{};
  const sUserForm form;
  const abi::UserFormObject formView{};
  // The second table of sObjID has no member to measure on the plug-in's side, so a constant
  // stands for its offset. Some members have no row, such as silentMode and stopRecover; the next
  // test checks those by value.
  ExpectSame({
      {"sizeof sObjID", sizeof(sObjID), sizeof(abi::ObjIDObject)},
      {"sObjID.id", OffsetIn(id, id.id), OffsetIn(idView, idView.own.id)},
      {"sObjID.root_id", OffsetIn(id, id.root_id), OffsetIn(idView, idView.own.root_id)},
      {"sObjID.sub_id", OffsetIn(id, id.sub_id), OffsetIn(idView, idView.own.sub_id)},
      {"sObjID.type", OffsetIn(id, id.type), OffsetIn(idView, idView.own.type)},
      {"sObjID second table", static_cast<std::ptrdiff_t>(abi::kObjIDSecondTableOffset),
       OffsetIn(idView, idView.objIDOperations)},
      {"sObjID.parent", OffsetIn(id, id.parent), OffsetIn(idView, idView.parent)},
      {"sObjID.parent.id", OffsetIn(id, id.parent.id), OffsetIn(idView, idView.parent.id)},
      {"sObjID.parent.type", OffsetIn(id, id.parent.type), OffsetIn(idView, idView.parent.type)},
      {"sizeof sInit", sizeof(sInit), sizeof(abi::InitObject)},
      {"sInit.data", OffsetIn(init, init.data), OffsetIn(initView, initView.data)},
      {"sInit.fname", OffsetIn(init, init.fname), OffsetIn(initView, initView.fname)},
      {"sInit.inContainer", OffsetIn(init, init.inContainer), OffsetIn(initView, initView.inContainer)},
      {"sInit.passValue", OffsetIn(init, init.passValue), OffsetIn(initView, initView.passValue)},
      {"sInit.lastFlag", OffsetIn(init, init.lastFlag), OffsetIn(initView, initView.lastFlag)},
      {"sizeof sCancel", sizeof(sCancel), sizeof(abi::CancelObject)},
      {"sCancel.stopParse", OffsetIn(cancel, cancel.stopParse), OffsetIn(cancelView, cancelView.stopParse)},
      {"sizeof sRecover", sizeof(sRecover), sizeof(abi::RecoverObject)},
      {"sRecover.fname", OffsetIn(recover, recover.fname), OffsetIn(recoverView, recoverView.fname)},
      {"sRecover.objects", OffsetIn(recover, recover.objects), OffsetIn(recoverView, recoverView.objects)},
      {"sRecover.data", OffsetIn(recover, recover.data), OffsetIn(recoverView, recoverView.data)},
      {"sizeof sSimpleField", sizeof(sSimpleField), sizeof(abi::SimpleFieldObject)},
      {"sSimpleField.value", OffsetIn(field, field.value), OffsetIn(fieldView, fieldView.value)},
      {"sSimpleField.text", OffsetIn(field, field.text), OffsetIn(fieldView, fieldView.text)},
      {"sSimpleField.flags", OffsetIn(field, field.flags), OffsetIn(fieldView, fieldView.flags)},
      {"sSimpleField.date", OffsetIn(field, field.date), OffsetIn(fieldView, fieldView.date)},
      {"sSimpleField.size", OffsetIn(field, field.size), OffsetIn(fieldView, fieldView.size)},
      {"sSimpleField.kinds", OffsetIn(field, field.kinds), OffsetIn(fieldView, fieldView.kinds)},
      {"sizeof sControl", sizeof(sControl), sizeof(abi::ControlObject)},
      {"sControl.table", OffsetIn(control, control.table), OffsetIn(controlView, controlView.table)},
      {"sControl.table.header", OffsetIn(control, control.table.header), OffsetIn(controlView, controlView.table.header)},
      {"sControl.table.rows", OffsetIn(control, control.table.rows), OffsetIn(controlView, controlView.table.rows)},
      {"sControl.table.mark", OffsetIn(control, control.table.mark), OffsetIn(controlView, controlView.table.mark)},
      {"sControl.table.selection", OffsetIn(control, control.table.selection),
       OffsetIn(controlView, controlView.table.selection)},
      {"sControl.text", OffsetIn(control, control.text), OffsetIn(controlView, controlView.text)},
      {"sControl.option", OffsetIn(control, control.option), OffsetIn(controlView, controlView.option)},
      {"sControl.type", OffsetIn(control, control.type), OffsetIn(controlView, controlView.type)},
      {"sControl.cmd", OffsetIn(control, control.cmd), OffsetIn(controlView, controlView.cmd)},
      {"sControl.cmdGUI", OffsetIn(control, control.cmdGUI), OffsetIn(controlView, controlView.cmdGUI)},
      {"sControl.defaultButton", OffsetIn(control, control.defaultButton),
       OffsetIn(controlView, controlView.defaultButton)},
      {"sizeof sUserForm", sizeof(sUserForm), sizeof(abi::UserFormObject)},
      {"sUserForm.idDialog", OffsetIn(form, form.idDialog), OffsetIn(formView, formView.idDialog)},
      {"sUserForm.auxValue", OffsetIn(form, form.auxValue), OffsetIn(formView, formView.auxValue)},
      {"sUserForm.controls", OffsetIn(form, form.controls), OffsetIn(formView, formView.controls)},
      {"sUserForm.stringParam", OffsetIn(form, form.stringParam), OffsetIn(formView, formView.stringParam)},
      {"sUserForm.numParam", OffsetIn(form, form.numParam), OffsetIn(formView, formView.numParam)},
      // A growable array is the plug-in's std::vector: its first and end pointers lead.
      {"sizeof vector", sizeof(std::vector<uint8_t>), sizeof(abi::GrowableArray<uint8_t>)},
  });
}

// The factory's copy: the record class assigned from the object PostQuery received.
template <typename Record>
Record CopiedByThePlugin(const kit::PostedRecordBase& posted) {
  Record copy;
  // The cast checks nothing at run time: Record must be the class whose layout the posted object
  // has, or the assignment reads the wrong bytes. Assigning to a finished object lets strings and
  // vectors make their own copies.
  copy = *static_cast<const Record*>(posted.record());
  return copy;
}

TEST(PostedRecords, ThePluginsCopyReadsEveryValue) {
  // The first group is the object itself and the second its parent: id 7 of type 1 under id 3 of
  // type 2. The different numbers show at once if the two halves are mixed up.
  const kit::ObjID file{{7, ~uint64_t{0}, 0, 1}, {3, ~uint64_t{0}, 0, 2}};
  // The posted record is a temporary that lives until the end of this statement, long enough for
  // the copy to be made.
  const sObjID id = CopiedByThePlugin<sObjID>(kit::PostedObjID(file));
  EXPECT_EQ(id.id, 7u);
  EXPECT_EQ(id.root_id, ~uint64_t{0});
  EXPECT_EQ(id.type, 1u);
  EXPECT_EQ(id.parent.id, 3u);
  EXPECT_EQ(id.parent.type, 2u);

  // The numbers 4, 1 and 9 all differ, so a value read from a neighbouring member fails the check
  // instead of passing by chance.
  kit::Init values;
  values.fname = u"D:\\images\\disk.dmp";
  values.data = {1, 2, 3};
  values.passValue = 4;
  values.silentMode = 1;
  values.lastFlag = 9;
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
  // Never set above, so it must still read 0; a flag that slipped over from another member would
  // show here.
  EXPECT_EQ(init.openExisting, 0);

  // Only the first flag is set, so swapped members would read 0 and 1 instead of 1 and 0.
  const sCancel cancel = CopiedByThePlugin<sCancel>(kit::PostedCancel({1, 0}));
  EXPECT_EQ(cancel.stopRecover, 1);
  EXPECT_EQ(cancel.stopParse, 0);

  const sRecover recover =
      CopiedByThePlugin<sRecover>(kit::PostedRecover({u"/out", {kit::TopLayerMarker(), file}, {}}));
  EXPECT_EQ(recover.fname, u"/out");
  ASSERT_EQ(recover.objects.size(), 2u);
  // Compared with the plug-in's own marker, parent included, so the kit and the plug-in must build
  // the same top-layer identifier.
  EXPECT_TRUE(recover.objects[0].EqualsWithParent(sObjID(kTopLayerMarker)));
  // The second element is found only if both sides agree on the size of one identifier; a wrong
  // size would leave the first element right and spoil this one.
  EXPECT_EQ(recover.objects[1].id, 7u);
  EXPECT_EQ(recover.objects[1].parent.id, 3u);
  EXPECT_TRUE(recover.data.empty());
}

// Builds a drive form as the plug-in would show it, lets the kit answer it, and reads the answer
// back through the plug-in's record class.
TEST(PostedRecords, TheDriveFormAnswerSelectsTheChosenRow) {
  kit::UserForm drives;
  drives.idDialog = kit::kDriveFormDialog;
  kit::Control text;
  text.text = u"Select drive to scan";
  kit::Control table;
  table.type = 4;
  table.table.header = {u"Type", u"Name", u"File System", u"Size(Mb)"};
  for (const char16_t* name : {u"C", u"D"}) {
    kit::Field kind;
    // The two rows get different values here, so the check for 22 below proves that the row read
    // back is D's and not C's.
    kind.value = name[0] == u'D' ? 22 : 23;
    kind.flags = 0x04;
    kind.kinds = {4};
    kit::Field cell;
    cell.text = name;
    cell.flags = 0x01;
    cell.kinds = {1};
    // One cell serves as name, file system and size, so all three text columns of a row hold the
    // drive letter.
    table.table.rows.push_back({kind, cell, cell, cell});
  }
  // The table comes second, after a plain text control, so the answer has to reach past the first
  // control to set the selection.
  drives.controls = {text, table};

  // No row holds E, so there is no answer at all rather than a form with nothing selected.
  EXPECT_FALSE(kit::AnswerDriveForm(drives, u"E").has_value());
  const auto answer = kit::AnswerDriveForm(drives, u"D");
  // Stops the test here if there is no answer, because the next line dereferences it.
  ASSERT_TRUE(answer.has_value());
  const sUserForm form = CopiedByThePlugin<sUserForm>(kit::PostedUserForm(*answer));
  EXPECT_EQ(form.idDialog, 7u);
  ASSERT_EQ(form.controls.size(), 2u);
  EXPECT_EQ(form.controls[0].text, u"Select drive to scan");
  const sTableEx& rows = form.controls[1].table;
  EXPECT_EQ(form.controls[1].type, 4);
  // Rows count from 0 and were added as C, then D, so choosing D gives 1.
  EXPECT_EQ(rows.selection, 1);
  // The test never sets mark, so the -1 comes from the kit and must survive the copy.
  EXPECT_EQ(rows.mark, -1);
  ASSERT_EQ(rows.header.size(), 4u);
  EXPECT_EQ(rows.header[3], u"Size(Mb)");
  ASSERT_EQ(rows.rows.size(), 2u);
  ASSERT_EQ(rows.rows[1].size(), 4u);
  EXPECT_EQ(rows.rows[1][0].value, 22);
  EXPECT_EQ(rows.rows[1][1].text, u"D");
  // The deepest value in the form: a vector in a cell, in a row, in the table, in a control.
  // Reading it back shows that the copy followed each level of nesting.
  EXPECT_EQ(rows.rows[1][1].kinds, (std::vector<int32_t>{1}));
}

}  // namespace
}  // namespace salvor
