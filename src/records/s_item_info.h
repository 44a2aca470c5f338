// The description of one list item with its columns.
#pragma once
#include <vector>

#include "abi/m_item_info.h"
#include "base/wstring.h"
#include "records/marshalable.h"
#include "records/s_field.h"
#include "records/s_object_info.h"

namespace salvor {

class sItemInfo : public IMarshalable<mItemInfo> {
 public:
  sItemInfo() = default;
  sItemInfo(const sItemInfo&) = default;
  sItemInfo& operator=(const sItemInfo&) = default;

  bool Marshal(mItemInfo** out) override;
  bool FreeMarshaled(mItemInfo* plain) override;
  bool Unmarshal(const mItemInfo* plain) override;

  WString ToString() const;

  sObjectInfo info;
  std::vector<sField> fields;
  WString text;
};

}  // namespace salvor
