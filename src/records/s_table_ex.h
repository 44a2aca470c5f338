// A table of typed values with a marked and a selected row (the list control of a form).
#pragma once
#include <cstdint>

#include "abi/m_table.h"
#include "records/s_field_table.h"

namespace salvor {

class sTableEx : public sFieldTable, public IMarshalable<mTableEx> {
 public:
  sTableEx() = default;
  sTableEx(const sTableEx&) = default;
  sTableEx& operator=(const sTableEx&) = default;

  using sFieldTable::FreeMarshaled;
  using sFieldTable::Marshal;
  using sFieldTable::Unmarshal;
  bool Marshal(mTableEx** out) override;
  bool FreeMarshaled(mTableEx* plain) override;
  bool Unmarshal(const mTableEx* plain) override;

  void MarshalInto(mTableEx& plain);
  static void FreeContent(mTableEx& plain);
  void UnmarshalFrom(const mTableEx& plain);

  int32_t mark = -1;
  int32_t selection = -1;  // index of the chosen row, -1 for none
};

}  // namespace salvor
