/*
 * Adds two row numbers to the field table's conversions; the base class fills, frees and reads
 * plain.table, and the numbers are copied.
 */
#include "records/s_table_ex.h"


namespace salvor {

void sTableEx::MarshalInto(mTableEx& plain) {
  plain.mark = mark;
  plain.selection = selection;
  sFieldTable::MarshalInto(plain.table);
}

void sTableEx::FreeContent(mTableEx& plain) { sFieldTable::FreeContent(plain.table); }

void sTableEx::UnmarshalFrom(const mTableEx& plain) {
  sFieldTable::UnmarshalFrom(plain.table);
  mark = plain.mark;
  selection = plain.selection;
}

}  // namespace salvor
