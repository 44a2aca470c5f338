#include "support/common_library.h"

#include <string>

#include "abi/callconv.h"
#include "contract/engine_exports.h"
#include "platform/module.h"
#include "support/product_code.h"
#include "support/xbrcmn.h"
#include "support/xglobal.h"

namespace salvor {
namespace {

typedef int32_t(SALVOR_CDECL* InitializeFn)(int32_t productCodeAndFlag);

constexpr int32_t kInitializeOffset = 256;

// InitUpdater's start-up switch runs this initialisation.
const bool g_registered = (xGlobal::SetStartupInitializer(&LoadCommonLibrary), true);

// The library beside the plug-in carries its Windows name, or on POSIX systems the
// shared-object name that the loader's rules give it.
os::ModuleHandle LoadCommonLibraryModule(std::u16string_view directory) {
  for (std::u16string_view name : {u"brcmn.dll", u"libbrcmn.so"}) {
    std::u16string path(directory);
    path += name;
    if (const os::ModuleHandle module = os::LoadModuleFromPath(path)) return module;
  }
  return nullptr;
}

}  // namespace

std::optional<int32_t> AskEngineForProductCode() {
  const os::ModuleHandle engine = os::LoadModuleByName(u"kqdemo.dll");
  if (engine == nullptr) return std::nullopt;
  std::optional<int32_t> code;
  if (auto getProductCode = reinterpret_cast<GetProductCodeFn>(os::FindSymbol(engine, kExportGetProductCode)))
    code = getProductCode();
  os::UnloadModule(engine);
  return code;
}

void LoadCommonLibraryFrom(std::u16string_view directory, EngineProductCodeProbe probe) {
  (void)g_registered;
  const os::ModuleHandle library = LoadCommonLibraryModule(directory);
  if (library == nullptr) return;
  const auto initialize = reinterpret_cast<InitializeFn>(os::FindSymbol(library, "Initialize"));
  if (initialize == nullptr) return;  // the library stays loaded, as the system leaves it

  xGlobal::SetLogHandle(u"kqd");
  const std::optional<int32_t> engineCode = probe != nullptr ? probe() : std::nullopt;
  const int32_t code = engineCode.value_or(kDefaultProductCode);
  SetProductCode(code);
  initialize(code + kInitializeOffset);
}

void LoadCommonLibrary() { LoadCommonLibraryFrom(xBrcmn::Instance().directory().view(), &AskEngineForProductCode); }

}  // namespace salvor
