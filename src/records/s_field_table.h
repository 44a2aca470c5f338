// A table of typed values: column titles and rows of fields.
#pragma once
#include <vector>

#include "abi/m_table.h"
#include "base/wstring.h"
#include "records/marshalable_record.h"
#include "records/record_array.h"
#include "records/s_simple_field.h"

namespace salvor {

class sFieldTable : public MarshalableRecord<sFieldTable, mFieldTable> {
 public:
  sFieldTable() = default;
  sFieldTable(const sFieldTable&) = default;
  sFieldTable& operator=(const sFieldTable&) = default;


  void MarshalInto(mFieldTable& plain);
  static void FreeContent(mFieldTable& plain);
  void UnmarshalFrom(const mFieldTable& plain);

  RecordArray<WString> header;
  RecordArray<RecordArray<sSimpleField>> rows;
};

}  // namespace salvor
