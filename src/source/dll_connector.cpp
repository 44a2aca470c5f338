/*
 * Binds the parse engine's exports to function pointers that other classes call directly. Load
 * takes the module first, then looks up its exports: a missing required one ends it with false, a
 * missing optional one leaves a null pointer. The module handle is held until the destructor or a
 * further Load releases it.
 */
#include "source/dll_connector.h"

#include "support/xglobal.h"

namespace salvor {
namespace {

constexpr char16_t kEngineModuleName[] = u"kqdemo.dll";

// Null stays null through the cast, so the caller tests the result. The compiler cannot check that
// Fn matches the named export; a wrong pairing would show only when called.
template <typename Fn>
Fn Resolve(os::ModuleHandle module, const char* name) {
  return reinterpret_cast<Fn>(os::FindSymbol(module, name));
}

}  // namespace

bool xDllConnector::Load(const WString& /*path*/) {
  // The system's search order finds the engine (beside the host's executable in practice);
  // the source path plays no part in it.
  const os::ModuleHandle loaded = os::LoadModuleByName(kEngineModuleName);
  // A connector is loaded once; a repeated load must not leak the earlier reference.
  if (module != nullptr) os::UnloadModule(module);
  // The new reference was taken before the old one was released, so reloading the same engine
  // never unloads it in between.
  module = loaded;
  xGlobal::Write(u"KQX dll was chosen");
  // Set before the null test, so a failed load leaves the kind filled in as well.
  kind = kKqEngineKind;
  if (module == nullptr) {
    xGlobal::Write(u"Unable to load simple dll");
    return false;
  }

  RunUGParse = Resolve<RunUGParseFn>(module, kExportRunUGParse);
  GetAssociatedFiles = Resolve<GetAssociatedFilesFn>(module, kExportGetAssociatedFiles);
  if (RunUGParse == nullptr) {
    xGlobal::WriteError(u"Unable to find RunUGParse export function");
    return false;
  }
  xGlobal::Write(u"RunUGParse was initialized");

  SaveUGFile = Resolve<SaveUGFileFn>(module, kExportSaveUGFile);
  if (SaveUGFile == nullptr) {
    xGlobal::WriteError(u"Unable to find SaveUGFile export function");
    return false;
  }
  xGlobal::Write(u"SaveUGFile was initialized");

  if (UseExternStatusStrings == nullptr)
    UseExternStatusStrings = Resolve<UseExternStatusStringsFn>(module, kExportUseExternStatusStrings);
  xGlobal::Write(u"UseExternStatusStrings was initialized");

  // These stay null without a log line when the engine lacks them; test each pointer before
  // calling it.
  KqLastSave = Resolve<KqLastSaveFn>(module, kExportKqLastSave);
  KqLastSaveSha256 = Resolve<KqLastSaveSha256Fn>(module, kExportKqLastSaveSha256);
  KqSetProblemSink = Resolve<KqSetProblemSinkFn>(module, kExportKqSetProblemSink);
  KqSetCutSink = Resolve<KqSetCutSinkFn>(module, kExportKqSetCutSink);
  KqSetRepairSink = Resolve<KqSetRepairSinkFn>(module, kExportKqSetRepairSink);
  KqLastSaveUnreadBytes = Resolve<KqLastSaveUnreadBytesFn>(module, kExportKqLastSaveUnreadBytes);

  SetSearchOrphanedFolders = Resolve<SetSearchOrphanedFoldersFn>(module, kExportSetSearchOrphanedFolders);
  // Only logged: Load still returns true, so this pointer can be null on a loaded connector.
  if (SetSearchOrphanedFolders == nullptr)
    xGlobal::WriteError(u"Unable to find SetSearchOrphanedFolders export function");
  xGlobal::Write(u"SetSearchOrphanedFolders was initialized");
  return true;
}

void* xDllConnector::FindExport(const char* name) const { return os::FindSymbol(module, name); }

xDllConnector::~xDllConnector() {
  try {
    xGlobal::Write(u"Simple dll unloading");
    // Once the module is unloaded, the function pointers lead nowhere, so engines borrowing this
    // connector must have finished with it.
    if (module != nullptr) os::UnloadModule(module);
    xGlobal::Write(u"Simple dll unloaded");
  } catch (...) {
    try {
      xGlobal::WriteError(u"Error while unloading format dll");
    } catch (...) {
      // An error line that cannot be written must not escape a destructor.
    }
  }
  module = nullptr;
}

}  // namespace salvor
