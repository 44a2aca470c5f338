// xSubFoldersQuery (17): one node per sub-folder, then the closing query 67.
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

void xSubFoldersQuery::Execute(xEngine* executingEngine) {
  RunHandlerBody(*this, executingEngine, u"xSubFoldersQuery", abi::kAnswered, [&] {
    (void)Describe();
    (void)LookupParentKey(record);
    // On true the body ends at once: no nodes, no closing query and no Finish of its own.
    if (FinishedByParseState(*this, executingEngine)) return;
    // Held until the body ends, so the browse engine stays alive while nodes of its tree are
    // walked.
    const std::shared_ptr<IBrowseEngine> browse = BrowseEngineOf(executingEngine);
    // A folder that is not found posts no nodes, yet still gets the closing query and kAnswered,
    // exactly like a folder without sub-folders.
    if (const xTree* folder = FindRequestedNode(browse->BrowseTreeRoot(), record)) {
      for (const xTree* child : folder->children()) {
        if (!child->isContainer()) continue;
        const sNodeInfo node = MakeNodeRecord(*child, record.own(), kTreeFolder);
        // The pointer is to a local of this iteration, gone before the next child is visited.
        PostQueryInternal(query_type::kNode, &node);
      }
    }
    PostQueryInternal(query_type::kNodesReaded, &record);
    Finish(executingEngine, abi::kAnswered);
  });
}

}  // namespace salvor
