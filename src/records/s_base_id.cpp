/*
 * Compares, prints and copies one identifier field by field; its plain form holds plain numbers,
 * so nothing here allocates.
 */
#include "records/s_base_id.h"

#include <tuple>

#include "base/wformat.h"

namespace salvor {

bool sBaseID::Equals(const sBaseID& other) const {
  return id == other.id && root_id == other.root_id && sub_id == other.sub_id;
}

bool sBaseID::Less(const sBaseID& other) const {
  // Tuple comparison stops at the first difference: root_id 1 with id 9 sorts before root_id 2
  // with id 3.
  return std::tie(root_id, id, sub_id) < std::tie(other.root_id, other.id, other.sub_id);
}

WString sBaseID::ToString() const {
  return WFormat(u"root_id=%llx id=%llx sub_id=%llx type=%x ", root_id, id, sub_id, type);
}

void sBaseID::MarshalInto(mBaseID& plain) const {
  plain.id = id;
  plain.root_id = root_id;
  plain.sub_id = sub_id;
  plain.type = type;
  // The record has no field for pad, so it is written here and never left undefined.
  plain.pad = 0;
}

void sBaseID::UnmarshalFrom(const mBaseID& plain) {
  id = plain.id;
  root_id = plain.root_id;
  sub_id = plain.sub_id;
  type = plain.type;
}

}  // namespace salvor
