#include "dispatcher/dispetcher.h"
#include "dispatcher/dispetcher_disposal.h"
#include "dispatcher/plugin_state.h"
#include "exports/entry_points.h"
#include "support/xglobal.h"

using namespace salvor;

int32_t SALVOR_CDECL UnRegisterServer() {
  try {
    xDispetcher* dispatcher = plugin::RegisteredDispetcher();
    if (dispatcher == nullptr) return 0;
    dispatcher->Close();
    // Unregistered before it is destroyed, so no late post finds it freed.
    plugin::SetRegisteredDispetcher(nullptr);
    DisposeDispetcher(dispatcher);
    return 0;
  } catch (...) {
    xGlobal::WriteException(WString(u"Exception while unregestering server"));
    return -1;
  }
}
