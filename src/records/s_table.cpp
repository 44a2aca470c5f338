/*
 * Converts a table of texts to and from its plain form: a header array, an array of row pointers
 * and a parallel array of row lengths. Rows may differ in length, so row r is handled with
 * rowLengths[r].
 */
#include "records/s_table.h"

#include "records/plain_memory.h"
#include "records/plain_texts.h"

namespace salvor {

void sTable::MarshalInto(mTable& plain) const {
  MarshalTextArray(header, plain.header, plain.headerCount);
  plain.rows = AllocPlainArray<BSTR*>(rows.size());
  plain.rowLengths = AllocPlainArray<int32_t>(rows.size());
  plain.rowCount = PlainSize(rows);
  for (size_t r = 0; r < rows.size(); ++r) MarshalTextArray(rows[r], plain.rows[r], plain.rowLengths[r]);
}

void sTable::FreeContent(mTable& plain) {
  FreeTextArray(plain.header, plain.headerCount);
  const size_t n = PlainCount(plain.rows, plain.rowCount);
  for (size_t r = 0; r < n; ++r) {
    // Without a lengths array a row counts as length 0 instead of being read through null.
    int32_t length = plain.rowLengths ? plain.rowLengths[r] : 0;
    FreeTextArray(plain.rows[r], length);
  }
  // These arrays hold the row pointers and lengths, so they go after the rows.
  FreePlain(plain.rows);
  FreePlain(plain.rowLengths);
  plain.rows = nullptr;
  plain.rowLengths = nullptr;
  plain.rowCount = 0;
}

void sTable::UnmarshalFrom(const mTable& plain) {
  header = UnmarshalResourceTextArray(plain.header, plain.headerCount);
  const size_t n = PlainCount(plain.rows, plain.rowCount);
  rows.resize(n);
  for (size_t r = 0; r < n; ++r)
    rows[r] = UnmarshalResourceTextArray(plain.rows[r], plain.rowLengths ? plain.rowLengths[r] : 0);
}

}  // namespace salvor
