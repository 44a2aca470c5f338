// xRecoverQuery::Execute: the recovery on the engine that runs the query.
#include "queries/recover_queries.h"
#include "source/bak_engine.h"
#include "source/recover_run.h"

namespace salvor {

void xRecoverQuery::Execute(xEngine* executingEngine) {
  auto* engine = dynamic_cast<xBakEngine*>(executingEngine);
  if (engine == nullptr) {
    Finish(executingEngine, abi::kAnswered);
    return;
  }
  RunRecovery(*this, record, foldersRecovered, filesRecovered, engine, passFailures);
}

}  // namespace salvor
