/*
 * Carries one element to the hierarchy of whichever engine executes the query: the constructor
 * copies the record, and Execute hands that copy on before finishing the query.
 */
#include "tree/add_hierarchy.h"

#include <cstring>

#include "abi/query_types.h"
#include "tree/bak_hierarchy.h"
#include "tree/hierarchy_engine.h"

namespace salvor {

xAddHierarchy::xAddHierarchy(const UGElement* posted) : xBaseQuery(query_type::kAddHierarchy) {
  InitUGElement(element);
  if (posted == nullptr) return;
  std::memcpy(&element, posted, sizeof element);
  if (posted->name != nullptr) {
    name_ = posted->name;
    // The memcpy brought the poster's pointer along, so it is redirected to the copy.
    element.name = name_.c_str();
  }
  if (posted->engineData != nullptr && posted->engineDataLength != 0) {
    engineData_ = std::make_unique<uint8_t[]>(posted->engineDataLength);
    std::memcpy(engineData_.get(), posted->engineData, posted->engineDataLength);
    element.engineData = engineData_.get();
  }
}

void xAddHierarchy::Execute(xEngine* executingEngine) {
  if (const auto hierarchyOf = GetHierarchyEngineOperations().hierarchyOf) {
    if (xBakHierarchy* hierarchy = hierarchyOf(executingEngine)) hierarchy->AddElement(&element);
  }
  // Reached without a hierarchy too: the element is then dropped, yet the query is answered.
  Finish(executingEngine, abi::kAnswered);
}

}  // namespace salvor
