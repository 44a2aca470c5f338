// What the browse handlers need of the engine they run with, beyond xEngine: the tree,
// the source facts and the saving of one file for a preview. The plug-in's xBakEngine
// implements it; tests give an engine of their own.
#pragma once
#include <memory>
#include <optional>

#include "base/wstring.h"
#include "queries/engine.h"

namespace salvor {

class xTree;

// The texts the source set-up keeps for a drive source, in the order it keeps them.
struct DriveSourceTexts {
  WString name;
  WString type;
  WString device;  // kept, never shown
  WString fileSystem;
  WString size;
};

class IBrowseEngine {
 public:
  virtual ~IBrowseEngine() = default;

  // The tree's root object, or null while no source is open.
  virtual xTree* BrowseTreeRoot() = 0;
  virtual WString BrowseSourcePath() = 0;
  // True when the source is a file, false when it is a drive.
  virtual bool SourceIsFile() = 0;
  virtual DriveSourceTexts DriveTexts() = 0;
  // Loads a connector for the source and has its parse engine write `node` into
  // `directory` (RecoverItem). Nothing when the connector could not be loaded;
  // otherwise RecoverItem's result (non-zero on success). Passes the file error and
  // the cancellation on.
  virtual std::optional<int32_t> SavePreviewFile(const xTree& node, const WString& directory) = 0;
};

// The browse side of the engine a handler runs with, for the length of one Execute; a
// CommonException when the engine has none (a handler's failure, answered as such).
std::shared_ptr<IBrowseEngine> BrowseEngineOf(xEngine* engine);

}  // namespace salvor
