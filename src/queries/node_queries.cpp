/*
 * Wraps posted node records as queries that are already answered when built, each with its own
 * copy.
 */
#include "queries/node_queries.h"

#include "abi/query_types.h"

namespace salvor {

qNode::qNode(const sNodeInfo* posted) : xBaseQuery(query_type::kNode) {
  name = WString(u"qNode");
  SetState(abi::kAnswered);
  if (posted != nullptr) record = *posted;
}

WString qNode::Describe() { return xBaseQuery::Describe() + u"\nParams:" + record.ToString(); }

qNodes::qNodes(const sNodesInfo* posted) : xBaseQuery(query_type::kNodes) {
  name = WString(u"qNodes");
  SetState(abi::kAnswered);
  if (posted != nullptr) record = *posted;
}

// Only the heading follows the base text; the nodes themselves are not written out.
WString qNodes::Describe() { return xBaseQuery::Describe() + u"\nParams:"; }

}  // namespace salvor
