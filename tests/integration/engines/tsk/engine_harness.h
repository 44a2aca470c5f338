// Loads the Sleuth Kit engine as the plug-in does and records what its callbacks see.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "contract/engine_exports.h"
#include "contract/engine_extensions.h"

namespace salvor::tsk_test {

struct Recorded {
  std::u16string name, attributes, created, modified;
  uint32_t type = 0;
  uint64_t id = 0, parentId = 0, volumeId = 0, size = 0, valueA = 0;
  uint32_t valueB = 0, valueC = 0;
  std::vector<uint8_t> data;
};

struct Engine {
  void* module = nullptr;
  SetSearchOrphanedFoldersFn setSearchOrphanedFolders = nullptr;
  UseExternStatusStringsFn useExternStatusStrings = nullptr;
  RunUGParseFn runUGParse = nullptr;
  SaveUGFileFn saveUGFile = nullptr;
  GetAssociatedFilesFn getAssociatedFiles = nullptr;
  GetProductCodeFn getProductCode = nullptr;
  GetDrvListFn getDrvList = nullptr;
  KqLastSaveFn lastSave = nullptr;
  KqLastSaveSha256Fn lastSaveSha256 = nullptr;
  KqSetProblemSinkFn setProblemSink = nullptr;
  KqSetCutSinkFn setCutSink = nullptr;
  KqSetRepairSinkFn setRepairSink = nullptr;
  KqSetCarvingFn setCarving = nullptr;
  KqSetSaveHashingFn setSaveHashing = nullptr;
};

// The engine, loaded once per process (null functions when it cannot be loaded).
const Engine& LoadEngine();

// What one parse reported.
struct ParseLog {
  std::vector<Recorded> elements;
  std::vector<double> percents;
  std::vector<std::u16string> statuses;
  std::vector<std::u16string> rowTexts;
  const ProgressRow* lastRows = nullptr;
  uint8_t lastRowCount = 0;
  uint64_t bytesDelta = 0;
  int rowCalls = 0;
  int32_t result = 0;
  // What the problem sink heard: (where, reason).
  std::vector<std::pair<std::u16string, std::u16string>> problems;
  // What the cut sink heard: the parts read only as far as the image goes.
  std::vector<std::pair<std::u16string, std::u16string>> cuts;
  // What the repair sink heard: the parts read through a copy of their own.
  std::vector<std::pair<std::u16string, std::u16string>> repairs;
};

struct ParseOptions {
  bool searchOrphans = false;
  // After this many elements the cancel byte is set (0: never).
  size_t cancelAfter = 0;
  // Folder ids are rewritten by the callback, as a tree that merges a folder does.
  bool rewriteFolderIds = false;
  bool carve = false;
  // Without a repair sink, as a host that predates it: repairs reach the problem sink.
  bool repairSink = true;
};

ParseLog Parse(const std::string& source, const ParseOptions& options = {});

// A record rebuilt from a recorded element, as the plug-in rebuilds it from a node.
struct SaveRecord {
  explicit SaveRecord(const Recorded& r);
  UGElement element;
  std::u16string name;
  std::vector<uint8_t> data;
};

// SaveUGFile of a recorded element into a folder, given as the plug-in composes it
// (Windows-style, with the long-path prefix).
int32_t SaveInto(const std::string& image, const Recorded& r, const std::string& folder, uint8_t cancel = 0);

// What KqLastSave and KqLastSaveSha256 tell after the thread's last save.
struct LastSave {
  std::u16string path, reason;
  std::string sha256;  // lower-case hexadecimal; empty when the engine gave none
};
LastSave LastSaveOfThread();
// As sha256sum prints it.
std::string Sha256Of(const std::string& bytes);

// A fresh folder below the temporary folder, removed with everything in it at the end.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& name);
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

std::string ImagePath(const std::string& name);
// The whole of a file's bytes ("" when it cannot be read).
std::string ReadAll(const std::string& path);
std::u16string U16(const std::string& utf8);
std::string U8(const std::u16string& utf16);

}  // namespace salvor::tsk_test
