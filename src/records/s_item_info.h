// The description of one list item with its columns.
#pragma once
#include <vector>

#include "abi/m_item_info.h"
#include "base/wstring.h"
#include "records/marshalable_record.h"
#include "records/record_array.h"
#include "records/s_field.h"
#include "records/s_object_info.h"

namespace salvor {

// In the plain form the text, the alias inside info and the field array are separate allocations,
// so FreeContent must run before the structure is dropped.
class sItemInfo : public MarshalableRecord<sItemInfo, mItemInfo> {
 public:
  sItemInfo() = default;
  sItemInfo(const sItemInfo&) = default;
  sItemInfo& operator=(const sItemInfo&) = default;

  void MarshalInto(mItemInfo& plain);
  static void FreeContent(mItemInfo& plain);
  void UnmarshalFrom(const mItemInfo& plain);

  WString ToString() const;

  sObjectInfo info;
  // Order is kept in both directions, element by element.
  RecordArray<sField> fields;
  WString text;
};

}  // namespace salvor
