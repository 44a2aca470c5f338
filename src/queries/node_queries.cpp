#include "queries/node_queries.h"

namespace salvor {

qNode::qNode(const sNodeInfo* posted) : xBaseQuery(24) {
  name = WString(u"qNode");
  SetState(abi::kAnswered);
  if (posted != nullptr) record = *posted;
}

WString qNode::Describe() { return xBaseQuery::Describe() + u"\nParams:" + record.ToString(); }

qNodes::qNodes(const sNodesInfo* posted) : xBaseQuery(47) {
  name = WString(u"qNodes");
  SetState(abi::kAnswered);
  if (posted != nullptr) record = *posted;
}

WString qNodes::Describe() { return xBaseQuery::Describe() + u"\nParams:"; }

}  // namespace salvor
