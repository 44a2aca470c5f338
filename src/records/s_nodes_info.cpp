/*
 * Converts a list of tree nodes to and from a plain array, keeping their order.
 */
#include "records/s_nodes_info.h"

namespace salvor {

void sNodesInfo::MarshalInto(mNodesInfo& plain) {
  // Zero-filled, so a failure part-way leaves every element freeable.
  plain.nodes = AllocPlainArray<mNodeInfo>(nodes.size());
  // Set before the loop, so that FreeContent covers the nodes filled before a failure.
  plain.count = PlainSize(nodes);
  for (size_t i = 0; i < nodes.size(); ++i) nodes[i].MarshalInto(plain.nodes[i]);
}

void sNodesInfo::FreeContent(mNodesInfo& plain) {
  const size_t n = PlainCount(plain.nodes, plain.count);
  for (size_t i = 0; i < n; ++i) sNodeInfo::FreeContent(plain.nodes[i]);
  FreePlain(plain.nodes);
  plain.nodes = nullptr;
  plain.count = 0;
}

void sNodesInfo::UnmarshalFrom(const mNodesInfo& plain) {
  // Without this, a second call would append to the earlier nodes.
  nodes.clear();
  const size_t n = PlainCount(plain.nodes, plain.count);
  nodes.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    // A new node each round starts from the defaults.
    sNodeInfo node;
    node.UnmarshalFrom(plain.nodes[i]);
    nodes.push_back(node);
  }
}

}  // namespace salvor
