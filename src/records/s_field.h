// A named typed value: a column or property of an item.
#pragma once
#include <cstdint>

#include "abi/m_field.h"
#include "base/wstring.h"
#include "records/marshalable_record.h"
#include "records/s_simple_field.h"

namespace salvor {

// Both bases bring Marshal, Unmarshal and FreeMarshaled; without the using lines these names would
// be ambiguous in a call.
class sField : public sSimpleField, public MarshalableRecord<sField, mField> {
 public:
  sField() = default;
  // The second argument selects the sSimpleField constructor, here for text and below for a
  // number.
  sField(const WString& name, const WString& text) : sSimpleField(text), name(name) {}
  sField(const WString& name, int32_t number) : sSimpleField(number), name(name) {}
  sField(const sField&) = default;
  sField& operator=(const sField&) = default;

  using sSimpleField::FreeMarshaled;
  using sSimpleField::Marshal;
  using sSimpleField::Unmarshal;
  using MarshalableRecord<sField, mField>::FreeMarshaled;
  using MarshalableRecord<sField, mField>::Marshal;
  using MarshalableRecord<sField, mField>::Unmarshal;

  // These three hide the base functions of the same names, so their definitions call
  // sSimpleField's by qualified name.
  void MarshalInto(mField& plain);
  static void FreeContent(mField& plain);
  void UnmarshalFrom(const mField& plain);

  WString name;
};

}  // namespace salvor
