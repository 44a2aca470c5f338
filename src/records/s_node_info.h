// The description of one tree node.
#pragma once
#include <cstdint>

#include "abi/m_node_info.h"
#include "base/wstring.h"
#include "records/marshalable_record.h"
#include "records/s_object_info.h"

namespace salvor {

// Holds the object description as a member, so a node is not itself an identifier; compare nodes
// through info.
class sNodeInfo : public MarshalableRecord<sNodeInfo, mNodeInfo> {
 public:
  sNodeInfo() = default;
  sNodeInfo(const sNodeInfo&) = default;
  sNodeInfo& operator=(const sNodeInfo&) = default;


  WString ToString() const;

  void MarshalInto(mNodeInfo& plain) const;
  // Releases the name and the description's alias; the numbers and the structure itself stay.
  static void FreeContent(mNodeInfo& plain);
  void UnmarshalFrom(const mNodeInfo& plain);

  sObjectInfo info;
  WString name;
  uint32_t type = 0;
  uint32_t icon_id = 0;
  uint32_t list_mode = 0;
  uint8_t count_type = 0;
};

}  // namespace salvor
