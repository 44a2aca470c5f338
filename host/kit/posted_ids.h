// Object identifiers as a host posts them (the browse requests 16-26 carry one): the own
// identifier and the parent, each with the table pointer the identifier classes have.
#pragma once
#include "kit/decoded_records.h"
#include "kit/posted_record.h"

namespace salvor::kit {

// The identifier of the volumes' level (own id 1, root_id all bits, parent all zeros).
ObjID TopLayerMarker();

// The object form of an identifier, for records that hold a list of them.
salvor_sObjID ObjIDObjectOf(const ObjID& id);

class PostedObjID : public PostedRecord<salvor_sObjID> {
 public:
  explicit PostedObjID(const ObjID& id);
};

}  // namespace salvor::kit
