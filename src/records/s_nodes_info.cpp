#include "records/s_nodes_info.h"

#include "records/plain_memory.h"

namespace salvor {

namespace {

void FreeContent(mNodesInfo& plain) {
  const size_t n = PlainCount(plain.nodes, plain.count);
  for (size_t i = 0; i < n; ++i) sNodeInfo::FreeContent(plain.nodes[i]);
  FreePlain(plain.nodes);
  plain.nodes = nullptr;
  plain.count = 0;
}

}  // namespace

bool sNodesInfo::Marshal(mNodesInfo** out) {
  *out = MarshalNew<mNodesInfo>(
      [&](mNodesInfo& p) {
        // Zero-filled, so a failure part-way leaves every element freeable.
        p.nodes = AllocPlainArray<mNodeInfo>(nodes.size());
        p.count = PlainSize(nodes);
        for (size_t i = 0; i < nodes.size(); ++i) nodes[i].MarshalInto(p.nodes[i]);
      },
      FreeContent);
  return *out != nullptr;
}

bool sNodesInfo::FreeMarshaled(mNodesInfo* plain) {
  if (plain == nullptr) return true;
  FreeContent(*plain);
  FreePlain(plain);
  return true;
}

bool sNodesInfo::Unmarshal(const mNodesInfo* plain) {
  nodes.clear();
  if (plain == nullptr) return true;
  const size_t n = PlainCount(plain->nodes, plain->count);
  nodes.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    sNodeInfo node;
    node.UnmarshalFrom(plain->nodes[i]);
    nodes.push_back(node);
  }
  return true;
}

}  // namespace salvor
