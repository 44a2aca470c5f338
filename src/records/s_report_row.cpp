#include "records/s_report_row.h"

#include "records/plain_memory.h"
#include "records/plain_text.h"

namespace salvor {

bool sReportRow::Marshal(mReportRow** out) {
  *out = MarshalNew<mReportRow>([&](mReportRow& p) { MarshalInto(p); }, FreeContent);
  return *out != nullptr;
}

bool sReportRow::FreeMarshaled(mReportRow* plain) {
  if (plain == nullptr) return true;
  FreeContent(*plain);
  FreePlain(plain);
  return true;
}

bool sReportRow::Unmarshal(const mReportRow* plain) {
  if (plain != nullptr) UnmarshalFrom(*plain);
  return true;
}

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
