// One object identifier: id, root_id and sub_id name the object; type is carried along.
#pragma once
#include <cstdint>

#include "abi/m_obj_id.h"
#include "base/wstring.h"
#include "records/marshalable_record.h"

namespace salvor {

class sBaseID : public MarshalableRecord<sBaseID, mBaseID> {
 public:
  sBaseID() = default;
  sBaseID(uint64_t id, uint64_t root_id, uint64_t sub_id, uint32_t type = 0)
      : id(id), root_id(root_id), sub_id(sub_id), type(type) {}
  sBaseID(const sBaseID&) = default;
  sBaseID& operator=(const sBaseID&) = default;

  // Slots 0-2 are the marshalling operations. Slot 3: id, root_id and sub_id equal; type ignored.
  virtual bool Equals(const sBaseID& other) const;
  // Slot 4: by root_id, then id, then sub_id, unsigned; a strict order.
  virtual bool Less(const sBaseID& other) const;
  // Slot 5.
  virtual WString ToString() const;

  // The seven words of the identifier, in and out of place.
  void MarshalInto(mBaseID& plain) const;
  static void FreeContent(mBaseID&) {}
  void UnmarshalFrom(const mBaseID& plain);

  uint64_t id = 0;
  uint64_t root_id = 0;
  uint64_t sub_id = 0;
  uint32_t type = 0;

 private:
  // Fills the identifier to a multiple of 8 bytes, so a derived record never places its
  // own data in the identifier's tail (the same layout on both targets, and as hosts
  // built with other compilers expect).
  uint32_t tail_ = 0;
};

}  // namespace salvor
