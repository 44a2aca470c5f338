// A detailed progress line: the fields of a progress line, the read rate and report rows.
#pragma once
#include <cstdint>
#include <vector>

#include "abi/m_progress.h"
#include "base/wstring.h"
#include "records/marshalable_record.h"
#include "records/record_array.h"
#include "records/s_report_row.h"

namespace salvor {

class sProgressEx : public MarshalableRecord<sProgressEx, mProgressEx> {
 public:
  sProgressEx() = default;
  sProgressEx(const sProgressEx&) = default;
  sProgressEx& operator=(const sProgressEx&) = default;

  void MarshalInto(mProgressEx& plain);
  static void FreeContent(mProgressEx& plain);
  void UnmarshalFrom(const mProgressEx& plain);

  WString ToString() const;

  WString action;
  uint8_t percent = 0;
  int32_t type = 0;
  int32_t k = 0;
  int32_t readAverage = 0;  // bytes per second
  RecordArray<sReportRow> rows;
};

}  // namespace salvor
