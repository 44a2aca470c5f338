/*
 * Rebuilds a decoded form as the nested objects a plug-in reads, working from the inside out:
 * cells, rows, table, control, form. Each level's texts and arrays go into the record's one store,
 * and the level above keeps just pointers and counts.
 */
#include "kit/posted_user_form.h"

namespace salvor::kit {
namespace {

salvor_sSimpleField FieldObject(PostedStore& store, const Field& field) {
  salvor_sSimpleField object{};
  object.ops = PostedRecordTable();
  object.value = field.value;
  object.text = store.Text(field.text);
  object.flags = field.flags;
  object.date = field.date;
  object.size = field.size;
  object.kinds = store.ArrayOf<salvor_int32_array>(field.kinds);
  return object;
}

salvor_sTableEx TableObject(PostedStore& store, const TableEx& table) {
  salvor_sTableEx object{};
  object.table.ops = PostedRecordTable();
  std::vector<char16_t*> header;
  for (const std::u16string& title : table.header) header.push_back(store.Text(title));
  object.table.header = store.ArrayOf<salvor_string_array>(std::move(header));
  // A row here is only a pointer with its counts, so this vector may grow and move while the cells
  // stay put in the store. An empty row is still added, with a null pointer and zeros: rows of 4,
  // 0 and 4 cells remain three rows, and selection 2 still means the last.
  std::vector<salvor_simple_field_array> rows;
  for (const std::vector<Field>& row : table.rows) {
    std::vector<salvor_sSimpleField> cells;
    for (const Field& cell : row) cells.push_back(FieldObject(store, cell));
    rows.push_back(store.ArrayOf<salvor_simple_field_array>(std::move(cells)));
  }
  object.table.rows = store.ArrayOf<salvor_field_rows>(std::move(rows));
  object.tableExOps = PostedRecordTable();
  object.mark = table.mark;
  object.selection = table.selection;
  return object;
}

}  // namespace

PostedUserForm::PostedUserForm(const UserForm& form) {
  view_.ops = PostedRecordTable();
  view_.idDialog = form.idDialog;
  view_.auxValue = form.auxValue;
  std::vector<salvor_sControl> controls;
  for (const Control& control : form.controls) {
    salvor_sControl object{};
    object.ops = PostedRecordTable();
    // Filled for every control, whatever its type; a control without table data gets empty arrays.
    object.table = TableObject(*store_, control.table);
    object.text = store_->Text(control.text);
    object.option = control.option;
    object.type = control.type;
    object.cmd = control.cmd;
    object.cmdGUI = control.cmdGUI;
    object.defaultButton = control.defaultButton;
    controls.push_back(object);
  }
  view_.controls = store_->ArrayOf<salvor_control_array>(std::move(controls));
  view_.stringParam = store_->Text(form.stringParam);
  view_.numParam = form.numParam;
}

}  // namespace salvor::kit
