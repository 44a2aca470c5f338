/*
 * Converts a table whose rows may differ in length. The plain form is an array of row pointers
 * with a parallel array of lengths: rows of 3 and 1 fields give rowLengths 3 and 1. FreeContent
 * undoes this from the fields outward.
 */
#include "records/s_field_table.h"

#include "records/plain_memory.h"
#include "records/plain_texts.h"

namespace salvor {

void sFieldTable::MarshalInto(mFieldTable& plain) {
  MarshalTextArray(header, plain.header, plain.headerCount);
  plain.rows = AllocPlainArray<mSimpleField*>(rows.size());
  plain.rowLengths = AllocPlainArray<int32_t>(rows.size());
  // Set once both arrays exist and before any row is filled; after a failure, the rows not reached
  // are null with length 0.
  plain.rowCount = PlainSize(rows);
  for (size_t r = 0; r < rows.size(); ++r) {
    RecordArray<sSimpleField>& row = rows[r];
    plain.rows[r] = AllocPlainArray<mSimpleField>(row.size());
    plain.rowLengths[r] = PlainSize(row);
    for (size_t c = 0; c < row.size(); ++c) row[c].MarshalInto(plain.rows[r][c]);
  }
}

void sFieldTable::FreeContent(mFieldTable& plain) {
  FreeTextArray(plain.header, plain.headerCount);
  const size_t n = PlainCount(plain.rows, plain.rowCount);
  for (size_t r = 0; r < n; ++r) {
    // A missing rowLengths array makes every row count as empty instead of being read through
    // null.
    const size_t length = PlainCount(plain.rows[r], plain.rowLengths ? plain.rowLengths[r] : 0);
    for (size_t c = 0; c < length; ++c) sSimpleField::FreeContent(plain.rows[r][c]);
    FreePlain(plain.rows[r]);
  }
  FreePlain(plain.rows);
  FreePlain(plain.rowLengths);
  plain.rows = nullptr;
  plain.rowLengths = nullptr;
  plain.rowCount = 0;
}

void sFieldTable::UnmarshalFrom(const mFieldTable& plain) {
  header = UnmarshalResourceTextArray(plain.header, plain.headerCount);
  const size_t n = PlainCount(plain.rows, plain.rowCount);
  // Dropping the old rows first makes resize build new ones, with no earlier fields left in them.
  rows.clear();
  rows.resize(n);
  for (size_t r = 0; r < n; ++r) {
    const size_t length = PlainCount(plain.rows[r], plain.rowLengths ? plain.rowLengths[r] : 0);
    rows[r].resize(length);
    for (size_t c = 0; c < length; ++c) rows[r][c].UnmarshalFrom(plain.rows[r][c]);
  }
}

}  // namespace salvor
