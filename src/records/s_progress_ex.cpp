/*
 * Converts a detailed progress line to and from its plain form, which owns a BSTR and an array of
 * plain rows, each with a BSTR of its own.
 */
#include "records/s_progress_ex.h"

#include "base/wformat.h"
#include "records/plain_text.h"

namespace salvor {

void sProgressEx::MarshalInto(mProgressEx& plain) {
  plain.action = MarshalText(action);
  plain.percent = percent;
  plain.type = type;
  plain.k = k;
  plain.readAverage = readAverage;
  plain.rows = AllocPlainArray<mReportRow>(rows.size());
  // Set before the rows are filled: if one fails, FreeContent still visits them all, and the
  // untouched ones hold null texts.
  plain.rowCount = PlainSize(rows);
  for (size_t i = 0; i < rows.size(); ++i) rows[i].MarshalInto(plain.rows[i]);
}

void sProgressEx::FreeContent(mProgressEx& plain) {
  SysFreeString(plain.action);
  plain.action = nullptr;
  const size_t n = PlainCount(plain.rows, plain.rowCount);
  // Row texts go first, since releasing the array loses their pointers.
  for (size_t i = 0; i < n; ++i) sReportRow::FreeContent(plain.rows[i]);
  FreePlain(plain.rows);
  plain.rows = nullptr;
  plain.rowCount = 0;
}

void sProgressEx::UnmarshalFrom(const mProgressEx& plain) {
  action = UnmarshalText(plain.action);
  percent = plain.percent;
  type = plain.type;
  k = plain.k;
  readAverage = plain.readAverage;
  const size_t n = PlainCount(plain.rows, plain.rowCount);
  rows.resize(n);
  for (size_t i = 0; i < n; ++i) rows[i].UnmarshalFrom(plain.rows[i]);
}

// The rows are left out of the text.
WString sProgressEx::ToString() const {
  return WFormat(u"action=%s percent=%d type=%d k=%d, readAverage=%d", action, percent, type, k, readAverage);
}

}  // namespace salvor
