#include "dispatcher/dispetcher.h"
#include "dispatcher/plugin_state.h"
#include "exports/entry_points.h"
#include "support/xglobal.h"

using namespace salvor;

// The record stays the caller's: the query keeps a copy of its own.
int32_t SALVOR_CDECL PostQuery(int32_t type, void* record) {
  try {
    xDispetcher* dispatcher = plugin::RegisteredDispetcher();
    if (dispatcher == nullptr) return 0;
    return dispatcher->Post(static_cast<uint32_t>(type), record);
  } catch (...) {
    xGlobal::WriteException(WString(u"Exception in PostQuery"));
    return -1;
  }
}
