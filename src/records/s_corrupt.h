// A damage report.
#pragma once
#include <cstdint>

#include "abi/m_corrupt.h"
#include "base/wstring.h"
#include "records/marshalable.h"

namespace salvor {

class sCorrupt : public IMarshalable<mCorrupt> {
 public:
  sCorrupt() = default;
  sCorrupt(const sCorrupt&) = default;
  sCorrupt& operator=(const sCorrupt&) = default;

  bool Marshal(mCorrupt** out) override;
  bool FreeMarshaled(mCorrupt* plain) override;
  bool Unmarshal(const mCorrupt* plain) override;

  WString ToString() const;

  WString caption;
  WString short_text;
  WString msg;
  int32_t percent = 0;
  uint8_t show = 0;
};

}  // namespace salvor
