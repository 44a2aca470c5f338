// The root layer request (16) and the hand-shake it has with the parse-complete notice
// (72): while a root layer is outstanding the notice waits until it has been answered.
#pragma once
#include <atomic>

#include "queries/base_generate_query.h"

namespace salvor {

// Process-wide; written without a lock by the queries' threads.
struct RootLayerHandshake {
  static std::atomic<bool> pending;
  static std::atomic<bool> answered;
};

class qRootLayer : public xBaseGenerateQuery {
 public:
  static constexpr uintptr_t kRestoredRetryDelay = 4096;

  qRootLayer();
  void Destroy(bool freeMemory) override { DestroyQueryAs(this, freeMemory); }
  void Execute(xEngine* executingEngine) override;
  void Release() override;
};

// Defined with its handler (handlers/), which alone makes one.
class xGetRootLayer : public qRootLayer {
 public:
  void Destroy(bool freeMemory) override { DestroyQueryAs(this, freeMemory); }
  // Marks the root layer answered for a waiting parse-complete notice.
  void Release() override;
  // Answered by the browse handlers (handlers/).
  void Execute(xEngine* executingEngine) override;
};

}  // namespace salvor
