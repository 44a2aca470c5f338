// xGetItemsQuery (20): one item request (25) per file, then the closing query 68. The
// factory tags each item request with the folder's id, so the dispatcher can drop the
// items of a folder the user has left.
#include "abi/query_types.h"
#include "dispatcher/post_query_internal.h"
#include "handlers/handler_boundary.h"
#include "handlers/lookup_key.h"
#include "handlers/node_record.h"
#include "queries/object_queries.h"
#include "source/browse_engine.h"
#include "source/parse_state.h"
#include "tree/tree.h"

namespace salvor {

void xGetItemsQuery::Execute(xEngine* executingEngine) {
  RunHandlerBody(*this, executingEngine, u"xGetItemsQuery", abi::kAnswered, [&] {
    (void)Describe();
    (void)LookupParentKey(record);
    if (FinishedByParseState(*this, executingEngine)) return;
    const std::shared_ptr<IBrowseEngine> browse = BrowseEngineOf(executingEngine);
    if (const xTree* folder = FindRequestedNode(browse->BrowseTreeRoot(), record)) {
      for (const xTree* child : folder->children()) {
        if (child->isContainer()) continue;
        const sObjID item = MakeItemRequest(*child, record.own());
        PostQueryInternal(query_type::kItem, &item);
      }
    }
    PostQueryInternal(query_type::kItemsReaded, &record);
    Finish(executingEngine, abi::kAnswered);
  });
}

}  // namespace salvor
