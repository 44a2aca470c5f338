// The request that opens a source.
#pragma once
#include <cstdint>
#include <vector>

#include "abi/m_init.h"
#include "base/wstring.h"
#include "records/marshalable.h"

namespace salvor {

class sInit : public IMarshalable<mInit> {
 public:
  sInit() = default;
  sInit(const sInit&) = default;
  sInit& operator=(const sInit&) = default;

  bool Marshal(mInit** out) override;
  bool FreeMarshaled(mInit* plain) override;
  // A plain length of 0 keeps the record's data.
  bool Unmarshal(const mInit* plain) override;

  WString ToString() const;

  std::vector<uint8_t> data;
  WString fname;
  uint8_t inContainer = 0;
  uint8_t openExisting = 0;
  uint8_t passValue = 0;
  uint8_t silentMode = 0;
  uint8_t lastFlag = 0;
};

}  // namespace salvor
