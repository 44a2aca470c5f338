// The cancel record: carried by the cancel queries and handed to an engine's Cancel.
#pragma once
#include <cstdint>

#include "abi/m_cancel.h"
#include "base/wstring.h"
#include "records/marshalable_record.h"

namespace salvor {

class sCancel : public MarshalableRecord<sCancel, mCancel> {
 public:
  sCancel() = default;
  sCancel(uint8_t recover, uint8_t parse) : stopRecover(recover), stopParse(parse) {}
  sCancel(const sCancel&) = default;
  sCancel& operator=(const sCancel&) = default;

  void MarshalInto(mCancel& plain);
  static void FreeContent(mCancel&) {}
  void UnmarshalFrom(const mCancel& plain);

  // Both flags set: the parse and the recovery stop, and the queue is emptied.
  bool IsFull() const { return stopRecover != 0 && stopParse != 0; }
  WString ToString() const;

  uint8_t stopRecover = 0;
  uint8_t stopParse = 0;
};

}  // namespace salvor
