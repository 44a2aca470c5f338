/*
 * Passes a query to the registered dispatcher and returns its result; with none registered it does
 * nothing and returns 0, and a caught exception gives -1.
 */
#include "dispatcher/post_query_internal.h"

#include "dispatcher/dispetcher.h"
#include "dispatcher/plugin_state.h"
#include "support/xglobal.h"

namespace salvor {

int32_t PostQueryInternal(uint32_t type, const void* record) {
  try {
    xDispetcher* dispatcher = plugin::RegisteredDispetcher();
    if (dispatcher == nullptr) return 0;
    return dispatcher->Post(type, record);
  } catch (...) {
    xGlobal::WriteException(WString(u"Exception in PostQueryInternal"));
    return -1;
  }
}

}  // namespace salvor
