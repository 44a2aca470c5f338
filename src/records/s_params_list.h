// A list of name/value text pairs, in order.
#pragma once
#include <utility>
#include <vector>

#include "abi/m_params_list.h"
#include "base/wstring.h"
#include "records/marshalable_record.h"
#include "records/record_array.h"

namespace salvor {

class sParamsList : public MarshalableRecord<sParamsList, mParamsList> {
 public:
  sParamsList() = default;
  sParamsList(const sParamsList&) = default;
  sParamsList& operator=(const sParamsList&) = default;

  void MarshalInto(mParamsList& plain);
  static void FreeContent(mParamsList& plain);
  // Appends the plain pairs; the list is not emptied first.
  void UnmarshalFrom(const mParamsList& plain);

  void Add(const WString& name, const WString& value) { pairs.emplace_back(name, value); }

  RecordArray<std::pair<WString, WString>> pairs;
};

}  // namespace salvor
