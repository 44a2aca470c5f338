// A damage report.
#pragma once
#include <cstdint>

#include "abi/m_corrupt.h"
#include "base/wstring.h"
#include "records/marshalable_record.h"

namespace salvor {

// The record owns its texts as WString, while the plain form holds separate BSTRs that must go
// back through FreeContent.
class sCorrupt : public MarshalableRecord<sCorrupt, mCorrupt> {
 public:
  sCorrupt() = default;
  sCorrupt(const sCorrupt&) = default;
  sCorrupt& operator=(const sCorrupt&) = default;

  void MarshalInto(mCorrupt& plain);
  // Static, since it needs just the plain structure and no record.
  static void FreeContent(mCorrupt& plain);
  void UnmarshalFrom(const mCorrupt& plain);

  WString ToString() const;

  WString caption;
  WString short_text;
  WString msg;
  int32_t percent = 0;
  uint8_t show = 0;
};

}  // namespace salvor
