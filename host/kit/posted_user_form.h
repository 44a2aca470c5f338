// A form as a host posts it: the answer to a form of the plug-in (type 139 answers the
// drive form with the chosen row as the table's selection).
#pragma once
#include "kit/decoded_records.h"
#include "kit/posted_record.h"

namespace salvor::kit {

class PostedUserForm : public PostedRecord<salvor_sUserForm> {
 public:
  explicit PostedUserForm(const UserForm& form);
};

}  // namespace salvor::kit
