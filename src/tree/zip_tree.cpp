/*
 * Gathers a tree under one volume: EnsureRoot adds it and remembers it, and FindVolume then
 * ignores its argument, answering the tree itself until that has happened.
 */
#include "tree/zip_tree.h"

namespace salvor {

xTree* xZipTree::FindVolume(UGElement*) { return currentVolume_ != nullptr ? currentVolume_ : this; }

void xZipTree::EnsureRoot() {
  UGElement root{};
  root.name = u"Root";
  root.type = UGVolume;
  root.id = static_cast<uint64_t>(int64_t{-1});
  root.volumeId = static_cast<uint64_t>(int64_t{-1});
  root.parentId = static_cast<uint64_t>(kVolumeParentId);
  RemapIds(&root);
  setRootReady(true);
  AddElement(&root);
  currentVolume_ = LastAppended();
}

}  // namespace salvor
