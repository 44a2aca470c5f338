// The root for backup-file engines (engine kind 0): ids are remapped into the volume's
// range, element names are paths whose directories are made when missing, and an
// element of an unknown volume goes into an "Orphaned_volume".
#pragma once
#include <string_view>

#include "tree/tree.h"

namespace salvor {

class xBkfTree : public xTree {
 public:
  xBkfTree() = default;
  void AddFile(UGElement* element) override;
  void AddFolder(UGElement* element) override;
  void ExpandPath(UGElement* element) override;
  void RemapIds(UGElement* element) override;

  // The next synthesised folder id: process-wide, from -1000 downwards.
  static int32_t NextSyntheticFolderId();
  static int32_t PeekSyntheticFolderId();  // for tests

 protected:
  xBkfTree(char16_t separator, bool rootReady) : xTree(separator, rootReady) {}

 private:
  // The element's name without separators at its ends.
  std::u16string_view PathOf(const UGElement* element) const;
  // The deepest folder below volume reached by the directory components of path.
  xTree* DeepestFolder(xTree* volume, std::u16string_view path) const;
};

}  // namespace salvor
