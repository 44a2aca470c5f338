/*
 * Converts one report row; its plain text is a BSTR that FreeContent releases, and the number is
 * copied.
 */
#include "records/s_report_row.h"

#include "records/plain_text.h"

namespace salvor {

void sReportRow::MarshalInto(mReportRow& plain) const {
  plain.text = MarshalText(text);
  plain.value = value;
}

void sReportRow::FreeContent(mReportRow& plain) {
  SysFreeString(plain.text);
  plain.text = nullptr;
}

void sReportRow::UnmarshalFrom(const mReportRow& plain) {
  text = UnmarshalText(plain.text);
  value = plain.value;
}

}  // namespace salvor
