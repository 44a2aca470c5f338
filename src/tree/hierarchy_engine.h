// What the hierarchy queries need of the engine that executes them: the parse run and
// the engine's hierarchy. Engines live in the source layer, above this one, so that
// layer installs these operations when it is linked in.
#pragma once

namespace salvor {

class xBakHierarchy;
class xEngine;

struct HierarchyEngineOperations {
  // Runs the parse of the current source on the engine.
  void (*runParse)(xEngine* engine) = nullptr;
  // The hierarchy the engine holds, or null.
  xBakHierarchy* (*hierarchyOf)(xEngine* engine) = nullptr;
};

void SetHierarchyEngineOperations(const HierarchyEngineOperations& operations);
HierarchyEngineOperations GetHierarchyEngineOperations();

}  // namespace salvor
