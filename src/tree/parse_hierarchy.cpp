/*
 * Runs the engine's parse if its operations supply one, then finishes the query as answered even
 * when nothing ran.
 */
#include "tree/parse_hierarchy.h"

#include "abi/query_types.h"
#include "tree/hierarchy_engine.h"

namespace salvor {

xParseHierarchy::xParseHierarchy() : xBaseQuery(query_type::kParseHierarchy) {}

void xParseHierarchy::Execute(xEngine* executingEngine) {
  if (const auto runParse = GetHierarchyEngineOperations().runParse) runParse(executingEngine);
  Finish(executingEngine, abi::kAnswered);
}

}  // namespace salvor
