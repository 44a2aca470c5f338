#include "queries/root_layer_query.h"

#include "abi/query_types.h"
#include "queries/generic_request.h"

namespace salvor {

std::atomic<bool> RootLayerHandshake::pending{false};
std::atomic<bool> RootLayerHandshake::answered{false};

qRootLayer::qRootLayer() : xBaseGenerateQuery(query_type::kRootLayer) {
  name = WString(u"qRootLayer");
  // Its handler finishes in Generate: the retry delay goes back to 4096 ms.
  generateType = query_type::kSetTimeout;
  // The number itself travels in the pointer, which must never be dereferenced.
  generateRecord = reinterpret_cast<const void*>(kRestoredRetryDelay);
  RootLayerHandshake::pending.store(true);
  RootLayerHandshake::answered.store(false);
}

void qRootLayer::Execute(xEngine* executingEngine) { FinishUnanswered(*this, executingEngine); }

void qRootLayer::Release() {
  RootLayerHandshake::pending.store(false);
  xBaseQuery::Release();
}

}  // namespace salvor
