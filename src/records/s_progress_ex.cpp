#include "records/s_progress_ex.h"

#include "base/wformat.h"
#include "records/plain_memory.h"
#include "records/plain_text.h"

namespace salvor {

namespace {

void FreeContent(mProgressEx& plain) {
  SysFreeString(plain.action);
  plain.action = nullptr;
  const size_t n = PlainCount(plain.rows, plain.rowCount);
  for (size_t i = 0; i < n; ++i) sReportRow::FreeContent(plain.rows[i]);
  FreePlain(plain.rows);
  plain.rows = nullptr;
  plain.rowCount = 0;
}

}  // namespace

bool sProgressEx::Marshal(mProgressEx** out) {
  *out = MarshalNew<mProgressEx>(
      [&](mProgressEx& p) {
        p.action = MarshalText(action);
        p.percent = percent;
        p.type = type;
        p.k = k;
        p.readAverage = readAverage;
        p.rows = AllocPlainArray<mReportRow>(rows.size());
        p.rowCount = PlainSize(rows);
        for (size_t i = 0; i < rows.size(); ++i) rows[i].MarshalInto(p.rows[i]);
      },
      FreeContent);
  return *out != nullptr;
}

bool sProgressEx::FreeMarshaled(mProgressEx* plain) {
  if (plain == nullptr) return true;
  FreeContent(*plain);
  FreePlain(plain);
  return true;
}

bool sProgressEx::Unmarshal(const mProgressEx* plain) {
  if (plain == nullptr) return true;
  action = UnmarshalText(plain->action);
  percent = plain->percent;
  type = plain->type;
  k = plain->k;
  readAverage = plain->readAverage;
  const size_t n = PlainCount(plain->rows, plain->rowCount);
  rows.resize(n);
  for (size_t i = 0; i < n; ++i) rows[i].UnmarshalFrom(plain->rows[i]);
  return true;
}

WString sProgressEx::ToString() const {
  return WFormat(u"action=%s percent=%d type=%d k=%d, readAverage=%d", action, percent, type, k, readAverage);
}

}  // namespace salvor
