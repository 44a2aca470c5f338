#include "tree/kqx_tree.h"

#include "tree/tree_index.h"

namespace salvor {

void xKqxTree::AddElement(UGElement* element) {
  if (element->type == UGVolume) {
    try {
      auto volume = MakeVolume(element, false);
      // A volume named again becomes current; the repeat adds no node.
      if (xTree* same = index().FolderOrVolumeNamed(this, volume->name().view())) {
        currentVolume_ = same;
        return;
      }
      currentVolume_ = AppendVolume(std::move(volume));
    } catch (...) {
      LogAddFailure(element);  // as the base rule does: the parse goes on
    }
    return;
  }
  if (currentVolume_ == nullptr) {
    // Elements before any volume land in a volume "Root" made for them.
    UGElement root{};
    root.name = u"Root";
    root.type = UGVolume;
    root.id = 1;
    xTree::AddElement(&root);
    currentVolume_ = LastAppended();
    if (currentVolume_ == nullptr) return;  // could not be made: the element has no home
  }
  xTree::AddElement(element);
}

void xKqxTree::AddFolder(UGElement* element) {
  xTree* parent = nullptr;
  if (element->parentId != 0) parent = FindFolderById(static_cast<int64_t>(element->parentId), currentVolume_);
  // An unknown parent (an orphan) puts the element directly into the current volume.
  AttachChild(parent != nullptr ? parent : currentVolume_, element);
}

void xKqxTree::AddFile(UGElement* element) { AddFolder(element); }

}  // namespace salvor
