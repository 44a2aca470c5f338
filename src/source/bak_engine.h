// xBakEngine: the working object of this plug-in's worker threads. It knows the source,
// the hierarchy and the connector, carries the cancel byte the parse engine watches,
// runs the parse (RunParse) and saves objects (RecoverItem, RecoverNode).
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

#include "base/wstring.h"
#include "source/browse_engine.h"
#include "queries/engine.h"
#include "source/output_names.h"

namespace salvor {

class xBakHierarchy;
class xDllConnector;
class xProgress;
class xTree;

class xBakEngine : public xEngine, public IBrowseEngine {
 public:
  xBakEngine(xDllConnector* connector, bool silent, uint32_t option);
  ~xBakEngine() override;

  bool Cancel(sCancel cancel) override;
  bool ResetCancel() override;

  // Stores the source; a lone drive letter becomes "X:\"; a drive is looked up in the
  // engine's drive list for the information view.
  void SetSource(const WString& path);

  // One call of the engine's RunUGParse: 1 when a usable tree was built, else 0.
  // Throws UserCancelException when cancelled.
  int32_t RunParse();

  // -1 while a parse runs or before one finished; the volumes of the tree otherwise.
  int32_t CountVolumes();

  // Saves one file node into `outputDirectory` through SaveUGFile (of `connector`, or of
  // this engine's when null). The result of the save, or 0 after an ordinary failure;
  // throws FileErrorException and UserCancelException.
  int32_t RecoverItem(xDllConnector* connector, xTree* node, const WString& outputDirectory);

  // Recreates a folder or volume node as a directory below `parentDirectory` and saves
  // everything below it; `folders` and `files` are the caller's counters. 1 when
  // something below was recovered.
  int32_t RecoverNode(xTree* node, const WString& parentDirectory, uint32_t& folders, uint32_t& files);

  xTree* TreeRoot() const;

  // What the browse handlers read.
  xTree* BrowseTreeRoot() override { return TreeRoot(); }
  WString BrowseSourcePath() override { return source; }
  bool SourceIsFile() override;
  DriveSourceTexts DriveTexts() override;
  std::optional<int32_t> SavePreviewFile(const xTree& node, const WString& directory) override;

  WString source;
  uint8_t silent = 0;
  uint32_t option = 0;
  xBakHierarchy* hierarchy = nullptr;  // the dispatcher's
  std::unique_ptr<xProgress> progress;
  std::atomic<uint32_t> filesToRecover{0};
  std::atomic<uint32_t> filesRecovered{0};
  xDllConnector* connector = nullptr;  // the dispatcher's
  uint8_t searchOrphaned = 0;
  // The names the running recovery has given its files and folders.
  OutputNames outputNames;
};

// The source is a file (not a drive): the information view chooses its file view by it.
bool CurrentSourceIsFile();
// The drive's descriptive texts and size kept by SetSource for the volume view.
DriveSourceTexts CurrentSourceDriveTexts();

// The maker's web address, ending the interactive nothing-to-recover message.
inline constexpr const char16_t* kMakerWebAddress = u"https://salvor.example/review";

}  // namespace salvor
