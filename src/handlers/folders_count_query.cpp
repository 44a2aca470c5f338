// xFoldersCountQuery (18): the number of sub-folders. A folder's count is answered even
// while a parse runs (the host asks only about folders it has received); the top-level
// count waits for the parse to finish.
#include "source/browse_engine.h"
#include "handlers/handler_boundary.h"
#include "handlers/lookup_key.h"
#include "handlers/root_volumes.h"
#include "queries/count_queries.h"
#include "source/parse_state.h"
#include "support/xglobal.h"
#include "tree/tree.h"

namespace salvor {

namespace {

// What an unknown folder counts, so the host still offers to open it.
constexpr int64_t kUnknownFolderCount = 1;

}  // namespace

void xFoldersCountQuery::Execute(xEngine* executingEngine) {
  RunHandlerBody(*this, executingEngine, u"xFoldersCountQuery", abi::kAnswered, [&] {
    (void)Describe();
    if (ParseCancelled()) {
      count = 0;
      Finish(executingEngine, abi::kAnswered);
      return;
    }
    const std::shared_ptr<IBrowseEngine> browse = BrowseEngineOf(executingEngine);
    int64_t found = 0;
    if (IsTopLayerMarker(record)) {
      found = RootCount(*executingEngine, browse->BrowseTreeRoot());
    } else if (const xTree* folder = FindRequestedNode(browse->BrowseTreeRoot(), record)) {
      uint32_t folders = 0;
      for (const xTree* child : folder->children()) folders += child->isContainer() ? 1 : 0;
      found = folders;
      xGlobal::WriteFormat(u" Folder name is -> %s, count value is -> %u", folder->NameCopy(), folders);
    } else {
      found = kUnknownFolderCount;
    }
    if (found == -1) {
      Finish(executingEngine, abi::kPostponed);
      return;
    }
    count = static_cast<int32_t>(found);
    Finish(executingEngine, abi::kAnswered);
  });
}

}  // namespace salvor
