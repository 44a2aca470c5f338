// xGetRootLayer (16): one node per volume, then the notice that the top level is
// complete; waits while the tree is not ready.
#include <vector>

#include "abi/protocol_numbers.h"
#include "abi/query_types.h"
#include "dispatcher/post_query_internal.h"
#include "handlers/handler_boundary.h"
#include "handlers/lookup_key.h"
#include "handlers/node_record.h"
#include "handlers/root_volumes.h"
#include "queries/root_layer_query.h"
#include "records/s_notify.h"
#include "source/browse_engine.h"
#include "tree/tree.h"

namespace salvor {

namespace {

// The numbers the host expects in the top-level notice.
constexpr int32_t kTopLevelNoticeCode = abi::kNoticeTopLevelDone;
constexpr int32_t kTopLevelNoticeType = abi::kNoticeOutcome;

}  // namespace

void xGetRootLayer::Release() {
  RootLayerHandshake::answered.store(true);
  RootLayerHandshake::pending.store(false);
  xBaseQuery::Release();
}

void xGetRootLayer::Execute(xEngine* executingEngine) {
  RunHandlerBody(*this, executingEngine, u"xGetRootLayer", abi::kGenerate, [&] {
    (void)Describe();
    const std::shared_ptr<IBrowseEngine> browse = BrowseEngineOf(executingEngine);
    std::vector<xTree*> volumes;
    if (!RootNodes(*executingEngine, browse->BrowseTreeRoot(), volumes)) {
      Finish(executingEngine, abi::kPostponed);
      return;
    }
    const sBaseID parent = RootParent();
    for (const xTree* volume : volumes) {
      const sNodeInfo node = MakeNodeRecord(*volume, parent, kTreeVolume);
      PostQueryInternal(query_type::kNode, &node);
    }
    const sNotify complete(WString(), kTopLevelNoticeCode, kTopLevelNoticeType);
    PostQueryInternal(query_type::kNotify, &complete);
    Finish(executingEngine, abi::kGenerate);
  });
}

}  // namespace salvor
