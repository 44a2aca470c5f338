/*
 * Holds the process's one set of engine operations, replaced and read as a whole under a lock.
 */
#include "tree/hierarchy_engine.h"

#include <mutex>

namespace salvor {
namespace {

std::mutex& OperationsLock() {
  static std::mutex lock;
  return lock;
}
HierarchyEngineOperations& Operations() {
  static HierarchyEngineOperations operations;
  return operations;
}

}  // namespace

void SetHierarchyEngineOperations(const HierarchyEngineOperations& operations) {
  std::lock_guard hold(OperationsLock());
  Operations() = operations;
}

HierarchyEngineOperations GetHierarchyEngineOperations() {
  // Returns a copy, so callers run the operations without holding the lock.
  std::lock_guard hold(OperationsLock());
  return Operations();
}

}  // namespace salvor
