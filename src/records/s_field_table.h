// A table of typed values: column titles and rows of fields.
#pragma once
#include <vector>

#include "abi/m_table.h"
#include "base/wstring.h"
#include "records/marshalable.h"
#include "records/s_simple_field.h"

namespace salvor {

class sFieldTable : public IMarshalable<mFieldTable> {
 public:
  sFieldTable() = default;
  sFieldTable(const sFieldTable&) = default;
  sFieldTable& operator=(const sFieldTable&) = default;

  bool Marshal(mFieldTable** out) override;
  bool FreeMarshaled(mFieldTable* plain) override;
  bool Unmarshal(const mFieldTable* plain) override;

  void MarshalInto(mFieldTable& plain);
  static void FreeContent(mFieldTable& plain);
  void UnmarshalFrom(const mFieldTable& plain);

  std::vector<WString> header;
  std::vector<std::vector<sSimpleField>> rows;
};

}  // namespace salvor
