/*
 * Converts and prints an object description: two identifiers, two numbers and a display text.
 */
#include "records/s_object_info.h"

#include "base/wformat.h"
#include "records/plain_text.h"

namespace salvor {

WString sObjectInfo::ToString() const {
  return WFormat(u"%s\n type_view=%x data_state=%x alias=%s", sObjID::ToString(), type_view, data_state, alias);
}

void sObjectInfo::MarshalInto(mObjectInfo& plain) const {
  // own() selects the sBaseID part, whose MarshalInto writes just the own identifier; the parent
  // follows separately.
  own().MarshalInto(plain.own);
  parent.MarshalInto(plain.parent);
  plain.type_view = type_view;
  plain.data_state = data_state;
  // The one allocation comes last, so if it fails there is nothing to release.
  plain.alias = MarshalText(alias);
}

void sObjectInfo::FreeContent(mObjectInfo& plain) {
  SysFreeString(plain.alias);
  plain.alias = nullptr;
}

void sObjectInfo::UnmarshalFrom(const mObjectInfo& plain) {
  own().UnmarshalFrom(plain.own);
  parent.UnmarshalFrom(plain.parent);
  type_view = plain.type_view;
  data_state = plain.data_state;
  alias = UnmarshalText(plain.alias);
}

}  // namespace salvor
