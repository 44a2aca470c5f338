#include "records/s_table_ex.h"

#include "records/plain_memory.h"

namespace salvor {

bool sTableEx::Marshal(mTableEx** out) {
  *out = MarshalNew<mTableEx>([&](mTableEx& p) { MarshalInto(p); }, FreeContent);
  return *out != nullptr;
}

bool sTableEx::FreeMarshaled(mTableEx* plain) {
  if (plain == nullptr) return true;
  FreeContent(*plain);
  FreePlain(plain);
  return true;
}

bool sTableEx::Unmarshal(const mTableEx* plain) {
  if (plain != nullptr) UnmarshalFrom(*plain);
  return true;
}

void sTableEx::MarshalInto(mTableEx& plain) {
  plain.mark = mark;
  plain.selection = selection;
  sFieldTable::MarshalInto(plain.table);
}

void sTableEx::FreeContent(mTableEx& plain) { sFieldTable::FreeContent(plain.table); }

void sTableEx::UnmarshalFrom(const mTableEx& plain) {
  sFieldTable::UnmarshalFrom(plain.table);
  mark = plain.mark;
  selection = plain.selection;
}

}  // namespace salvor
