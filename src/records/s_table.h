// A table of plain texts: column titles and rows of texts.
#pragma once
#include <vector>

#include "abi/m_table.h"
#include "base/wstring.h"
#include "records/marshalable_record.h"
#include "records/record_array.h"

namespace salvor {

class sTable : public MarshalableRecord<sTable, mTable> {
 public:
  sTable() = default;
  sTable(const sTable&) = default;
  sTable& operator=(const sTable&) = default;


  void MarshalInto(mTable& plain) const;
  static void FreeContent(mTable& plain);
  void UnmarshalFrom(const mTable& plain);

  RecordArray<WString> header;
  RecordArray<RecordArray<WString>> rows;
};

}  // namespace salvor
