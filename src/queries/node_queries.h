// Tree answers to the host: one node (24) or several (47).
#pragma once
#include "queries/base_query.h"
#include "records/s_node_info.h"
#include "records/s_nodes_info.h"

namespace salvor {

// Carries one node to the host; a null record leaves a default one.
class qNode : public xBaseQuery {
 public:
  explicit qNode(const sNodeInfo* posted);
  void Destroy(bool freeMemory) override { DestroyQueryAs(this, freeMemory); }
  WString Describe() override;

  sNodeInfo record;
};

// Unlike qNode, its trace text doesn't include the record.
class qNodes : public xBaseQuery {
 public:
  explicit qNodes(const sNodesInfo* posted);
  void Destroy(bool freeMemory) override { DestroyQueryAs(this, freeMemory); }
  WString Describe() override;

  sNodesInfo record;
};

// Holds each record at the start of the subclass data, so a field added to these classes has to go
// after it.
SALVOR_QUERY_FIELD_AT(qNode, record, abi::kSubclassDataOffset)
SALVOR_QUERY_FIELD_AT(qNodes, record, abi::kSubclassDataOffset)

}  // namespace salvor
