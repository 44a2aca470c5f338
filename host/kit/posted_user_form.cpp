#include "kit/posted_user_form.h"

namespace salvor::kit {
namespace {

abi::SimpleFieldObject FieldObject(PostedStore& store, const Field& field) {
  abi::SimpleFieldObject object{};
  object.operations = PostedRecordTable();
  object.value = field.value;
  object.text = store.Text(field.text);
  object.flags = field.flags;
  object.date = field.date;
  object.size = field.size;
  object.kinds = store.Array(field.kinds);
  return object;
}

abi::TableExObject TableObject(PostedStore& store, const TableEx& table) {
  abi::TableExObject object{};
  object.operations = PostedRecordTable();
  std::vector<char16_t*> header;
  for (const std::u16string& title : table.header) header.push_back(store.Text(title));
  object.header = store.Array(std::move(header));
  std::vector<abi::GrowableArray<abi::SimpleFieldObject>> rows;
  for (const std::vector<Field>& row : table.rows) {
    std::vector<abi::SimpleFieldObject> cells;
    for (const Field& cell : row) cells.push_back(FieldObject(store, cell));
    rows.push_back(store.Array(std::move(cells)));
  }
  object.rows = store.Array(std::move(rows));
  object.tableExOperations = PostedRecordTable();
  object.mark = table.mark;
  object.selection = table.selection;
  return object;
}

}  // namespace

PostedUserForm::PostedUserForm(const UserForm& form) {
  view_.operations = PostedRecordTable();
  view_.idDialog = form.idDialog;
  view_.auxValue = form.auxValue;
  std::vector<abi::ControlObject> controls;
  for (const Control& control : form.controls) {
    abi::ControlObject object{};
    object.operations = PostedRecordTable();
    object.table = TableObject(*store_, control.table);
    object.text = store_->Text(control.text);
    object.option = control.option;
    object.type = control.type;
    object.cmd = control.cmd;
    object.cmdGUI = control.cmdGUI;
    object.defaultButton = control.defaultButton;
    controls.push_back(object);
  }
  view_.controls = store_->Array(std::move(controls));
  view_.stringParam = store_->Text(form.stringParam);
  view_.numParam = form.numParam;
}

}  // namespace salvor::kit
