#include <memory>

#include "dispatcher/plugin_state.h"
#include "exports/entry_points.h"
#include "handlers/bak_factory.h"
#include "source/bak_dispetcher.h"
#include "support/common_library.h"

using namespace salvor;

int32_t SALVOR_CDECL RegisterServer(abi::HostQueryCallback callback, uint32_t cookie) {
  try {
    LoadCommonLibrary();
  } catch (...) {
    // Without the common library nothing changes; registration goes on.
  }
  plugin::ClearReportedStatusLines();
  xBakDispetcher* dispatcher = nullptr;
  try {
    auto factory = std::make_unique<xBakFactory>();
    dispatcher = new xBakDispetcher(factory.get(), callback, cookie);
    factory.release();  // the dispatcher owns it now
  } catch (...) {
    return 0;  // nothing registered, nothing started
  }
  plugin::SetRegisteredDispetcher(dispatcher);
  dispatcher->Start();
  return 0;
}
