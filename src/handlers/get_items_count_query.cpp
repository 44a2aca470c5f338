// xGetItemsCountQuery (21): the number of files of a folder.
#include "source/browse_engine.h"
#include "handlers/handler_boundary.h"
#include "handlers/lookup_key.h"
#include "queries/count_queries.h"
#include "source/parse_state.h"
#include "tree/tree.h"

namespace salvor {

void xGetItemsCountQuery::Execute(xEngine* executingEngine) {
  RunHandlerBody(*this, executingEngine, u"xGetItemsCountQuery", abi::kAnswered, [&] {
    (void)Describe();
    (void)LookupParentKey(record);
    // Checked before the tree is read: a running parse postpones the request, and a cancelled one
    // finishes it without setting the count here.
    if (FinishedByParseState(*this, executingEngine)) return;
    const std::shared_ptr<IBrowseEngine> browse = BrowseEngineOf(executingEngine);
    const xTree* folder = FindRequestedNode(browse->BrowseTreeRoot(), record);
    // Takes the node's own file counter instead of walking the children; an unknown folder counts
    // 0, unlike the 1 xFoldersCountQuery gives.
    count = folder != nullptr ? static_cast<int32_t>(folder->fileCount()) : 0;
    Finish(executingEngine, abi::kAnswered);
  });
}

}  // namespace salvor
