#include "queries/plugin_controls.h"

#include <cstring>

#include "queries/generic_request.h"

namespace salvor {

xParseHierarchy::xParseHierarchy() : xBaseQuery(128) {}

void xParseHierarchy::Execute(xEngine* executingEngine) { FinishUnanswered(*this, executingEngine); }

xAddHierarchy::xAddHierarchy(const void* posted) : xBaseQuery(129) {
  std::memset(&element, 0, sizeof element);
  if (posted != nullptr) std::memcpy(&element, posted, sizeof element);
}

void xAddHierarchy::Execute(xEngine* executingEngine) { FinishUnanswered(*this, executingEngine); }

xPluginControl::xPluginControl(int32_t queryType) : xBaseQuery(queryType) { SetState(abi::kControlOnly); }

}  // namespace salvor
