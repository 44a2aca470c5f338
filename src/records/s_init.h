// The request that opens a source.
#pragma once
#include <cstdint>
#include <vector>

#include "abi/m_init.h"
#include "base/wstring.h"
#include "records/byte_buffer.h"
#include "records/marshalable_record.h"

namespace salvor {

class sInit : public MarshalableRecord<sInit, mInit> {
 public:
  sInit() = default;
  sInit(const sInit&) = default;
  sInit& operator=(const sInit&) = default;

  void MarshalInto(mInit& plain);
  static void FreeContent(mInit& plain);
  // A plain length of 0 keeps the record's data.
  void UnmarshalFrom(const mInit& plain);

  WString ToString() const;

  ByteBuffer data;
  WString fname;
  uint8_t inContainer = 0;
  uint8_t openExisting = 0;
  uint8_t passValue = 0;
  uint8_t silentMode = 0;
  uint8_t lastFlag = 0;
};

}  // namespace salvor
