// Carved files in the tree of a volume: a "Carved files" folder at its root with a folder
// per type, each file named f<sector>.<ext> after the image sector (512 bytes) where it
// starts, with the attribute text "CARVED" and the dates its content holds. The folders
// are reported with their first file, so a volume where nothing is carved looks as it
// did. Each engine says where a carved file lies in its own engine data.
#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "carvers.h"
#include "contract/engine_exports.h"
#include "shared/parse_progress.h"

namespace salvor::carve {

struct TreeContext {
  ElementAddedFn elementAdded = nullptr;
  uint64_t* nextId = nullptr;    // the engine's id sequence
  int32_t* reported = nullptr;   // elements handed to the plug-in
  engine::ParseProgress* progress = nullptr;
};

class CarvedTree {
 public:
  CarvedTree(TreeContext c, uint64_t volumeId) : c_(c), volumeId_(volumeId) {}
  virtual ~CarvedTree() = default;

  void Report(uint64_t imageOffset, const CarvedFile& file);

 protected:
  // Puts the engine's location of the file into `e` and hands it on with Hand.
  virtual void Locate(UGElement& e, uint64_t imageOffset, const CarvedFile& file) = 0;
  void Hand(UGElement& e);

 private:
  uint64_t Folder(const std::u16string& name, uint64_t parentId);
  uint64_t TypeFolder(const std::string& extension);

  TreeContext c_;
  uint64_t volumeId_;
  uint64_t carvedFolder_ = 0;
  std::map<std::string, uint64_t> typeFolders_;
};

}  // namespace salvor::carve
