// A form for the host to show, or the host's answer to one.
#pragma once
#include <cstdint>
#include <vector>

#include "abi/m_user_form.h"
#include "base/wstring.h"
#include "records/marshalable.h"
#include "records/s_control.h"

namespace salvor {

class sUserForm : public IMarshalable<mUserForm> {
 public:
  sUserForm() = default;
  sUserForm(const sUserForm&) = default;
  sUserForm& operator=(const sUserForm&) = default;

  bool Marshal(mUserForm** out) override;
  bool FreeMarshaled(mUserForm* plain) override;
  bool Unmarshal(const mUserForm* plain) override;

  WString ToString() const;

  uint32_t idDialog = 0;
  uint32_t auxValue = 0;
  std::vector<sControl> controls;
  WString stringParam;
  uint64_t numParam = 0;
};

}  // namespace salvor
