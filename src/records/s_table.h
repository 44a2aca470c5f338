// A table of plain texts: column titles and rows of texts.
#pragma once
#include <vector>

#include "abi/m_table.h"
#include "base/wstring.h"
#include "records/marshalable.h"

namespace salvor {

class sTable : public IMarshalable<mTable> {
 public:
  sTable() = default;
  sTable(const sTable&) = default;
  sTable& operator=(const sTable&) = default;

  bool Marshal(mTable** out) override;
  bool FreeMarshaled(mTable* plain) override;
  bool Unmarshal(const mTable* plain) override;

  void MarshalInto(mTable& plain) const;
  static void FreeContent(mTable& plain);
  void UnmarshalFrom(const mTable& plain);

  std::vector<WString> header;
  std::vector<std::vector<WString>> rows;
};

}  // namespace salvor
