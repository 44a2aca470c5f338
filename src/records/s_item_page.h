// A page of items of a folder. The three bytes and the number are carried as they are.
#pragma once
#include <cstdint>

#include "abi/m_item_page.h"
#include "records/marshalable_record.h"
#include "records/s_obj_id.h"

namespace salvor {

class sItemPage : public MarshalableRecord<sItemPage, mItemPage> {
 public:
  sItemPage() = default;
  sItemPage(const sItemPage&) = default;
  sItemPage& operator=(const sItemPage&) = default;

  void MarshalInto(mItemPage& plain);
  static void FreeContent(mItemPage& plain);
  void UnmarshalFrom(const mItemPage& plain);

  sObjID folder;
  uint8_t values[3] = {0, 0, 0};
  int32_t number = 0;
};

}  // namespace salvor
