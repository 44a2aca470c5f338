#include <memory>

#include "dispatcher/plugin_state.h"
#include "exports/entry_points.h"
#include "queries/standard_factory.h"
#include "source/bak_dispetcher.h"
#include "support/common_library.h"

using namespace salvor;

int32_t SALVOR_CDECL RegisterServer(abi::HostQueryCallback callback, uint32_t cookie) {
  try {
    LoadCommonLibrary();  // the start-up initialisation, which also finds the product code
  } catch (...) {
  }
  plugin::ClearReportedStatusLines();
  xBakDispetcher* dispatcher = nullptr;
  try {
    auto factory = std::make_unique<StandardFactory>();
    dispatcher = new xBakDispetcher(factory.get(), callback, cookie);
    factory.release();  // the dispatcher owns it now
  } catch (...) {
    return 0;  // nothing registered, nothing started
  }
  plugin::SetRegisteredDispetcher(dispatcher);
  dispatcher->Start();
  return 0;
}
