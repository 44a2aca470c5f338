// The recovery request: the output folder and the objects chosen, in the host's order.
#pragma once
#include <cstdint>
#include <vector>

#include "abi/m_recover.h"
#include "base/wstring.h"
#include "records/marshalable.h"
#include "records/s_obj_id.h"

namespace salvor {

class sRecover : public IMarshalable<mRecover> {
 public:
  sRecover() = default;
  sRecover(const sRecover&) = default;
  sRecover& operator=(const sRecover&) = default;

  bool Marshal(mRecover** out) override;
  bool FreeMarshaled(mRecover* plain) override;
  bool Unmarshal(const mRecover* plain) override;

  WString ToString() const;

  WString fname;
  std::vector<sObjID> objects;
  std::vector<uint8_t> data;
};

}  // namespace salvor
