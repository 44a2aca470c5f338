// One value shown as text, number, date or size; `flags` says which parts are valid.
#pragma once
#include <cstdint>
#include <vector>

#include "abi/m_field.h"
#include "base/wstring.h"
#include "records/marshalable_record.h"
#include "records/record_array.h"

namespace salvor {

// Bits of `flags`.
enum FieldFlag : uint32_t {
  kFieldText = 0x01,
  kFieldTyped = 0x02,  // set together with a number or a date
  kFieldValue = 0x04,
  kFieldDate = 0x08,
  kFieldSize = 0x10,
  kFieldSizeAlt = 0x20,
};

// The kinds listed in `kinds`.
enum FieldKind : int32_t {
  kKindText = 1,
  kKindTyped = 2,
  kKindNumber = 4,
  kKindDate = 8,
  kKindSize = 16,
};

class sSimpleField : public MarshalableRecord<sSimpleField, mSimpleField> {
 public:
  sSimpleField() = default;
  explicit sSimpleField(const WString& text);
  explicit sSimpleField(int32_t number);
  sSimpleField(const sSimpleField&) = default;
  sSimpleField& operator=(const sSimpleField&) = default;

  // Clears the parts the flags do not mark valid, here and in the plain structure.

  void MarshalInto(mSimpleField& plain);
  static void FreeContent(mSimpleField& plain);
  void UnmarshalFrom(const mSimpleField& plain);

  int32_t value = 0;
  WString text;
  uint32_t flags = 0;
  uint64_t date = 0;  // FILETIME
  uint32_t size = 0;
  RecordArray<int32_t> kinds;
};

}  // namespace salvor
