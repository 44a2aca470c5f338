// The backup dispatcher's set-up for command-line recovery: the source opened for the
// caller's own thread, with two busy engines that queued queries never borrow.
#include "abi/query_types.h"
#include "records/s_notify.h"
#include "source/bak_dispetcher.h"
#include "source/bak_engine.h"
#include "source/dll_connector.h"
#include "support/xglobal.h"
#include "tree/bak_hierarchy.h"
#include "tree/progress.h"
#include "tree/tree.h"

namespace salvor {

xBakEngine* xBakDispetcher::InitCommandLine(const sInit& record) {
  std::lock_guard source(sourceLock_);
  stored_ = record;
  auto connector = std::make_unique<xDllConnector>();
  if (!connector->Load(stored_.fname)) {
    xGlobal::WriteError(u"Error while opening format dll");
    sNotify notice(WString(), 1, 3);
    Post(query_type::kNotify, &notice);
    return nullptr;
  }
  connector_ = std::move(connector);
  hierarchy_ = std::make_unique<xBakHierarchy>(CreateTreeRoot(connector_->kind));
  progress_ = std::make_unique<xProgress>();
  SetProgressScale(1.0, 0);
  xGlobal::WriteFormat(u"File name for parse is -> %s", stored_.fname);

  std::lock_guard engines(engineLock_);
  for (xEngine* old : engines_) delete old;
  engines_.clear();
  xBakEngine* last = nullptr;
  for (int i = 0; i < 2; ++i) {
    auto engine = std::make_unique<xBakEngine>(connector_.get(), stored_.silentMode != 0, stored_.passValue);
    engine->SetSource(stored_.fname);
    engine->hierarchy = hierarchy_.get();
    engine->freeFlag.store(0);  // busy: the dispatcher never lends it to queued queries
    engines_.push_back(engine.get());
    last = engine.release();
  }
  maxRunning_ = 2;
  initialised_.store(1);
  return last;
}

}  // namespace salvor
