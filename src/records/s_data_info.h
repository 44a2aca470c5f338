// The preview answer: the views of one object and its description.
#pragma once
#include <vector>

#include "abi/m_data.h"
#include "base/wstring.h"
#include "records/marshalable.h"
#include "records/s_data.h"
#include "records/s_object_info.h"

namespace salvor {

class sDataInfo : public IMarshalable<mDataInfo> {
 public:
  sDataInfo() = default;
  sDataInfo(const sDataInfo&) = default;
  sDataInfo& operator=(const sDataInfo&) = default;

  bool Marshal(mDataInfo** out) override;
  bool FreeMarshaled(mDataInfo* plain) override;
  bool Unmarshal(const mDataInfo* plain) override;

  WString ToString() const;

  std::vector<sData> views;
  sObjectInfo info;
};

}  // namespace salvor
