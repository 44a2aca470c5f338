/*
 * Gets the browsing interface by dynamic cast, so a null engine throws CommonException just like
 * one lacking the interface.
 */
#include "handlers/browse_engine.h"

#include "base/failures.h"

namespace salvor {

IBrowseEngine& BrowseEngineOf(xEngine* engine) {
  auto* browse = dynamic_cast<IBrowseEngine*>(engine);
  if (browse == nullptr) throw CommonException(WString(u"the engine cannot browse a tree"));
  return *browse;
}

}  // namespace salvor
