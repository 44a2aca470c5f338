#include <memory>

#include "exports/product_info_points.h"
#include "source/dll_connector.h"

using namespace salvor;

namespace {
// The connector of the last call stays until the next one, with the engine it loaded.
std::unique_ptr<xDllConnector> associationConnector;
}  // namespace

uint8_t SALVOR_CDECL GetAssociatedFiles(const char16_t* path, void* value) {
  if (path == nullptr || path[0] == u'\0') return 0;
  try {
    associationConnector.reset();
    associationConnector = std::make_unique<xDllConnector>();
    if (!associationConnector->Load(WString(path)) || associationConnector->GetAssociatedFiles == nullptr) return 0;
    return associationConnector->GetAssociatedFiles(path, value);
  } catch (...) {
    return 0;
  }
}
