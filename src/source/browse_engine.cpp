#include "source/browse_engine.h"

#include "base/failures.h"

namespace salvor {

std::shared_ptr<IBrowseEngine> BrowseEngineOf(xEngine* engine) {
  // The plug-in's xBakEngine implements the browse side itself; the handler borrows it.
  if (auto* browse = dynamic_cast<IBrowseEngine*>(engine)) return std::shared_ptr<IBrowseEngine>(browse, [](IBrowseEngine*) {});
  throw CommonException(WString(u"the engine cannot browse a tree"));
}

}  // namespace salvor
