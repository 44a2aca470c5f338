// The recovery request: the output folder and the objects chosen, in the host's order.
#pragma once
#include <cstdint>
#include <vector>

#include "abi/m_recover.h"
#include "base/wstring.h"
#include "records/byte_buffer.h"
#include "records/marshalable_record.h"
#include "records/record_array.h"
#include "records/s_obj_id.h"

namespace salvor {

class sRecover : public MarshalableRecord<sRecover, mRecover> {
 public:
  sRecover() = default;
  sRecover(const sRecover&) = default;
  sRecover& operator=(const sRecover&) = default;

  void MarshalInto(mRecover& plain);
  static void FreeContent(mRecover& plain);
  void UnmarshalFrom(const mRecover& plain);

  WString ToString() const;

  WString fname;
  RecordArray<sObjID> objects;
  ByteBuffer data;
};

}  // namespace salvor
