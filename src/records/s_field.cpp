/*
 * Adds a name to the simple field's conversion; the base part sits in plain.simple.
 */
#include "records/s_field.h"

#include "records/plain_text.h"

namespace salvor {

void sField::MarshalInto(mField& plain) {
  sSimpleField::MarshalInto(plain.simple);
  plain.name = MarshalText(name);
}

void sField::FreeContent(mField& plain) {
  sSimpleField::FreeContent(plain.simple);
  SysFreeString(plain.name);
  plain.name = nullptr;
}

void sField::UnmarshalFrom(const mField& plain) {
  sSimpleField::UnmarshalFrom(plain.simple);
  // Read with the resource variant, as sFieldTable does for its column titles.
  name = UnmarshalResourceText(plain.name);
}

}  // namespace salvor
