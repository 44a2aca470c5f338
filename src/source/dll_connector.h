// xDllConnector: loads the parse engine kqdemo.dll by its bare module name, resolves
// the exports the engines call and unloads the module when destroyed. It is written
// only while it loads or is destroyed; engines on several threads then read its
// function pointers.
#pragma once
#include <cstdint>

#include "base/wstring.h"
#include "contract/engine_exports.h"
#include "contract/engine_extensions.h"
#include "platform/module.h"

namespace salvor {

// The engine kind every load attempt sets: the kq engine (it selects the tree class).
inline constexpr int32_t kKqEngineKind = 1;

class xDllConnector {
 public:
  xDllConnector() = default;
  xDllConnector(const xDllConnector&) = delete;
  xDllConnector& operator=(const xDllConnector&) = delete;
  // Unloads the engine; a failed load's module too.
  virtual ~xDllConnector();

  // `path` is the source path (start-up passes an empty text); it does not change where
  // the engine is looked for. False when the engine or one of its required exports is
  // missing; the module then stays loaded until destruction.
  bool Load(const WString& path);

  // Any other export of the loaded engine (GetDrvList, GetProductCode), or null.
  void* FindExport(const char* name) const;

  os::ModuleHandle module = nullptr;
  int32_t kind = 0;
  RunUGParseFn RunUGParse = nullptr;
  SaveUGFileFn SaveUGFile = nullptr;
  SetSearchOrphanedFoldersFn SetSearchOrphanedFolders = nullptr;
  GetAssociatedFilesFn GetAssociatedFiles = nullptr;
  UseExternStatusStringsFn UseExternStatusStrings = nullptr;
  // Optional extensions of the engine's own (contract/engine_extensions.h); null when the
  // engine lacks them, which changes nothing but the detail of the account.
  KqLastSaveFn KqLastSave = nullptr;
  KqLastSaveSha256Fn KqLastSaveSha256 = nullptr;
  KqSetProblemSinkFn KqSetProblemSink = nullptr;
  KqSetCutSinkFn KqSetCutSink = nullptr;
  KqSetRepairSinkFn KqSetRepairSink = nullptr;
  KqLastSaveUnreadBytesFn KqLastSaveUnreadBytes = nullptr;
};

}  // namespace salvor
