// A table of typed values with a marked and a selected row (the list control of a form).
#pragma once
#include <cstdint>

#include "abi/m_table.h"
#include "records/marshalable_record.h"
#include "records/s_field_table.h"

namespace salvor {

class sTableEx : public sFieldTable, public MarshalableRecord<sTableEx, mTableEx> {
 public:
  sTableEx() = default;
  sTableEx(const sTableEx&) = default;
  sTableEx& operator=(const sTableEx&) = default;

  using sFieldTable::FreeMarshaled;
  using sFieldTable::Marshal;
  using sFieldTable::Unmarshal;
  using MarshalableRecord<sTableEx, mTableEx>::FreeMarshaled;
  using MarshalableRecord<sTableEx, mTableEx>::Marshal;
  using MarshalableRecord<sTableEx, mTableEx>::Unmarshal;

  void MarshalInto(mTableEx& plain);
  static void FreeContent(mTableEx& plain);
  void UnmarshalFrom(const mTableEx& plain);

  int32_t mark = -1;
  int32_t selection = -1;  // index of the chosen row, -1 for none
};

}  // namespace salvor
