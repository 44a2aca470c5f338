// One line of a detailed progress report: a text and a number.
#pragma once
#include <cstdint>

#include "abi/m_report_row.h"
#include "base/wstring.h"
#include "records/marshalable_record.h"

namespace salvor {

class sReportRow : public MarshalableRecord<sReportRow, mReportRow> {
 public:
  sReportRow() = default;
  sReportRow(const WString& text, int32_t value) : text(text), value(value) {}
  sReportRow(const sReportRow&) = default;
  sReportRow& operator=(const sReportRow&) = default;


  void MarshalInto(mReportRow& plain) const;
  static void FreeContent(mReportRow& plain);
  void UnmarshalFrom(const mReportRow& plain);

  WString text;
  int32_t value = 0;
};

}  // namespace salvor
