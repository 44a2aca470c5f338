// A list of tree nodes, in order.
#pragma once
#include <vector>

#include "abi/m_node_info.h"
#include "records/marshalable_record.h"
#include "records/record_array.h"
#include "records/s_node_info.h"

namespace salvor {

// The plain form is one array with a count; each element owns a name and an alias.
class sNodesInfo : public MarshalableRecord<sNodesInfo, mNodesInfo> {
 public:
  sNodesInfo() = default;
  sNodesInfo(const sNodesInfo&) = default;
  sNodesInfo& operator=(const sNodesInfo&) = default;

  void MarshalInto(mNodesInfo& plain);
  // Leaves a null array and count 0, so a second call finds no nodes.
  static void FreeContent(mNodesInfo& plain);
  void UnmarshalFrom(const mNodesInfo& plain);

  RecordArray<sNodeInfo> nodes;
};

}  // namespace salvor
