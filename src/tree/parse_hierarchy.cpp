#include "tree/parse_hierarchy.h"

#include "tree/hierarchy_engine.h"

namespace salvor {

xParseHierarchy::xParseHierarchy() : xBaseQuery(kType) {}

void xParseHierarchy::Execute(xEngine* executingEngine) {
  if (const auto runParse = GetHierarchyEngineOperations().runParse) runParse(executingEngine);
  Finish(executingEngine, abi::kAnswered);
}

}  // namespace salvor
