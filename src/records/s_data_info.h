// The preview answer: the views of one object and its description.
#pragma once
#include <vector>

#include "abi/m_data.h"
#include "base/wstring.h"
#include "records/marshalable_record.h"
#include "records/record_array.h"
#include "records/s_data.h"
#include "records/s_object_info.h"

namespace salvor {

class sDataInfo : public MarshalableRecord<sDataInfo, mDataInfo> {
 public:
  sDataInfo() = default;
  sDataInfo(const sDataInfo&) = default;
  sDataInfo& operator=(const sDataInfo&) = default;

  void MarshalInto(mDataInfo& plain);
  static void FreeContent(mDataInfo& plain);
  void UnmarshalFrom(const mDataInfo& plain);

  WString ToString() const;

  RecordArray<sData> views;
  sObjectInfo info;
};

}  // namespace salvor
