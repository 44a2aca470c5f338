// The notice record: a text, a code and a kind, handed to the host by the notice queries.
#pragma once
#include <cstdint>

#include "abi/m_notify.h"
#include "base/wstring.h"
#include "records/marshalable.h"

namespace salvor {

class sNotify final : public IMarshalable<mNotify> {
 public:
  sNotify() = default;
  sNotify(WString text, int32_t noticeCode, int32_t noticeType)
      : description(std::move(text)), code(noticeCode), type(noticeType) {}
  sNotify(const sNotify&) = default;
  sNotify& operator=(const sNotify&) = default;

  bool Marshal(mNotify** out) override;
  bool FreeMarshaled(mNotify* plain) override;
  bool Unmarshal(const mNotify* plain) override;

  WString ToString() const;

  WString description;
  int32_t code = 0;
  int32_t type = 0;
};

}  // namespace salvor
