// The description of one object: its identifier, the views it offers, a display text.
#pragma once
#include <cstdint>

#include "abi/m_obj_id.h"
#include "base/wstring.h"
#include "records/marshalable_record.h"
#include "records/s_obj_id.h"

namespace salvor {

class sObjectInfo : public sObjID, public MarshalableRecord<sObjectInfo, mObjectInfo> {
 public:
  sObjectInfo() = default;
  explicit sObjectInfo(const sObjID& id) : sObjID(id) {}
  sObjectInfo(const sObjectInfo&) = default;
  sObjectInfo& operator=(const sObjectInfo&) = default;

  // Slot 5 is the description's own text.
  WString ToString() const override;

  using sObjID::FreeMarshaled;
  using sObjID::Marshal;
  using sObjID::Unmarshal;
  using MarshalableRecord<sObjectInfo, mObjectInfo>::FreeMarshaled;
  using MarshalableRecord<sObjectInfo, mObjectInfo>::Marshal;
  using MarshalableRecord<sObjectInfo, mObjectInfo>::Unmarshal;

  // Fills a zeroed structure; throws std::bad_alloc (what was filled stays freeable).
  void MarshalInto(mObjectInfo& plain) const;
  static void FreeContent(mObjectInfo& plain);
  void UnmarshalFrom(const mObjectInfo& plain);

  uint32_t type_view = 0;
  uint32_t data_state = 2;
  WString alias;
};

}  // namespace salvor
