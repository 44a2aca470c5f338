/*
 * Extends the identifier operations to an object and its parent.
 */
#include "records/s_obj_id.h"

#include "base/wformat.h"

namespace salvor {

// The root_id has all bits set; the parent keeps its zero defaults.
sObjID::sObjID(TopLayerMarker) : sBaseID(1, ~uint64_t{0}, 0, 0) {}

WString sObjID::ToString() const {
  // The qualified call is needed, as a plain ToString() would call this override again.
  return WFormat(u"id:%s\nparent:%s", sBaseID::ToString(), parent.ToString());
}

bool sObjID::EqualsWithParent(const sObjID& other) const {
  return Equals(other) && parent.Equals(other.parent);
}

bool sObjID::LessWithParent(const sObjID& other) const {
  // Siblings share a parent, so they sort together, ordered by their own identifiers.
  if (!parent.Equals(other.parent)) return parent.Less(other.parent);
  return Less(other);
}

void sObjID::MarshalInto(mObjID& plain) const {
  sBaseID::MarshalInto(plain.own);
  parent.MarshalInto(plain.parent);
}

void sObjID::UnmarshalFrom(const mObjID& plain) {
  sBaseID::UnmarshalFrom(plain.own);
  parent.Unmarshal(&plain.parent);
}

}  // namespace salvor
