// An object's identifier together with its parent's.
#pragma once
#include <cstdint>

#include "abi/m_obj_id.h"
#include "abi/record_objects.h"
#include "records/s_base_id.h"

namespace salvor {

// Selects the constructor of the top-layer marker, the identifier of the volumes' level.
struct TopLayerMarker {};
inline constexpr TopLayerMarker kTopLayerMarker{};

class sObjID : public sBaseID, public MarshalableRecord<sObjID, mObjID> {
 public:
  sObjID() = default;
  explicit sObjID(TopLayerMarker);
  sObjID(const sBaseID& own, const sBaseID& parent) : sBaseID(own), parent(parent) {}
  sObjID(const sObjID&) = default;
  sObjID& operator=(const sObjID&) = default;

  // Slots 0-4 are sBaseID's (own identifier only); slot 5 is the two-part text.
  WString ToString() const override;
  // Slot 6: own identifiers and parents equal.
  virtual bool EqualsWithParent(const sObjID& other) const;
  // Slot 7: by parent first, then by own identifier.
  virtual bool LessWithParent(const sObjID& other) const;

  using sBaseID::FreeMarshaled;
  using sBaseID::Marshal;
  using sBaseID::Unmarshal;
  using MarshalableRecord<sObjID, mObjID>::FreeMarshaled;
  using MarshalableRecord<sObjID, mObjID>::Marshal;
  using MarshalableRecord<sObjID, mObjID>::Unmarshal;

  const sBaseID& own() const { return *this; }
  sBaseID& own() { return *this; }

  void MarshalInto(mObjID& plain) const;
  static void FreeContent(mObjID&) {}
  void UnmarshalFrom(const mObjID& plain);

  sBaseID parent;
};

// A host finds answer fields after an identifier record by this size.
static_assert(sizeof(sObjID) == abi::kObjIDRecordBytes);

}  // namespace salvor
