// The host's answer to the drive form (a form 37 with idDialog 7): the same form with
// the row of the chosen drive selected in its table, posted as type 139.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "abi/protocol_numbers.h"
#include "kit/decoded_records.h"

namespace salvor::kit {


struct DriveRow {
  int32_t typeCell = 0;  // abi::DriveIcon: a CD drive or any other (the host shows them as icons)
  std::u16string name, fileSystem, sizeMb;
};

// The rows of the form's table control, in order; empty when it has none.
std::vector<DriveRow> DriveRows(const UserForm& form);

// The form with the row named `name` selected; nullopt when no row has that name.
std::optional<UserForm> AnswerDriveForm(const UserForm& form, std::u16string_view name);

}  // namespace salvor::kit
