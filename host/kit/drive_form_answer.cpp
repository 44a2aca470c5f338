#include "kit/drive_form_answer.h"

namespace salvor::kit {
namespace {

constexpr int32_t kTableControl = abi::kControlKindTable;

const Control* TableControl(const UserForm& form) {
  for (const Control& control : form.controls)
    if (control.type == kTableControl) return &control;
  return nullptr;
}

}  // namespace

std::vector<DriveRow> DriveRows(const UserForm& form) {
  std::vector<DriveRow> rows;
  const Control* table = TableControl(form);
  if (table == nullptr) return rows;
  // One DriveRow goes out for each table row, even a short or empty one, whose missing cells keep
  // their defaults. So index i here is also the row index that the selection needs.
  for (const std::vector<Field>& cells : table->table.rows) {
    DriveRow row;
    if (cells.size() > 0) row.typeCell = cells[0].value;
    if (cells.size() > 1) row.name = cells[1].text;
    if (cells.size() > 2) row.fileSystem = cells[2].text;
    if (cells.size() > 3) row.sizeMb = cells[3].text;
    rows.push_back(std::move(row));
  }
  return rows;
}

std::optional<UserForm> AnswerDriveForm(const UserForm& form, std::u16string_view name) {
  const std::vector<DriveRow> rows = DriveRows(form);
  for (size_t i = 0; i < rows.size(); ++i) {
    // When two rows share a name, the first one is selected.
    if (rows[i].name != name) continue;
    UserForm answer = form;
    for (Control& control : answer.controls)
      if (control.type == kTableControl) control.table.selection = static_cast<int32_t>(i);
    return answer;
  }
  return std::nullopt;
}

}  // namespace salvor::kit
