#include "records/s_field.h"

#include "records/plain_memory.h"
#include "records/plain_text.h"

namespace salvor {

bool sField::Marshal(mField** out) {
  *out = MarshalNew<mField>([&](mField& p) { MarshalInto(p); }, FreeContent);
  return *out != nullptr;
}

bool sField::FreeMarshaled(mField* plain) {
  if (plain == nullptr) return true;
  FreeContent(*plain);
  FreePlain(plain);
  return true;
}

bool sField::Unmarshal(const mField* plain) {
  if (plain != nullptr) UnmarshalFrom(*plain);
  return true;
}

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
  name = UnmarshalResourceText(plain.name);
}

}  // namespace salvor
