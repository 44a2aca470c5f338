// A list of name/value text pairs, in order.
#pragma once
#include <utility>
#include <vector>

#include "abi/m_params_list.h"
#include "base/wstring.h"
#include "records/marshalable.h"

namespace salvor {

class sParamsList : public IMarshalable<mParamsList> {
 public:
  sParamsList() = default;
  sParamsList(const sParamsList&) = default;
  sParamsList& operator=(const sParamsList&) = default;

  bool Marshal(mParamsList** out) override;
  bool FreeMarshaled(mParamsList* plain) override;
  // Appends the plain pairs; the list is not emptied first.
  bool Unmarshal(const mParamsList* plain) override;

  void Add(const WString& name, const WString& value) { pairs.emplace_back(name, value); }

  std::vector<std::pair<WString, WString>> pairs;
};

}  // namespace salvor
