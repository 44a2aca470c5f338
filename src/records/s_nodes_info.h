// A list of tree nodes, in order.
#pragma once
#include <vector>

#include "abi/m_node_info.h"
#include "records/marshalable.h"
#include "records/s_node_info.h"

namespace salvor {

class sNodesInfo : public IMarshalable<mNodesInfo> {
 public:
  sNodesInfo() = default;
  sNodesInfo(const sNodesInfo&) = default;
  sNodesInfo& operator=(const sNodesInfo&) = default;

  bool Marshal(mNodesInfo** out) override;
  bool FreeMarshaled(mNodesInfo* plain) override;
  bool Unmarshal(const mNodesInfo* plain) override;

  std::vector<sNodeInfo> nodes;
};

}  // namespace salvor
