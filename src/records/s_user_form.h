// A form for the host to show, or the host's answer to one.
#pragma once
#include <cstdint>
#include <vector>

#include "abi/m_user_form.h"
#include "base/wstring.h"
#include "records/marshalable_record.h"
#include "records/record_array.h"
#include "records/s_control.h"

namespace salvor {

class sUserForm : public MarshalableRecord<sUserForm, mUserForm> {
 public:
  sUserForm() = default;
  sUserForm(const sUserForm&) = default;
  sUserForm& operator=(const sUserForm&) = default;

  void MarshalInto(mUserForm& plain);
  static void FreeContent(mUserForm& plain);
  void UnmarshalFrom(const mUserForm& plain);

  WString ToString() const;

  uint32_t idDialog = 0;
  uint32_t auxValue = 0;
  RecordArray<sControl> controls;
  WString stringParam;
  uint64_t numParam = 0;
};

}  // namespace salvor
