/*
 * Builds a tree from elements whose names are whole paths. RemapIds first moves the ids into one
 * range, ExpandPath then makes the missing directories and points parentId at the deepest one, and
 * AddFile or AddFolder attaches the element itself. Files find their parent by that id, while
 * folders walk their path again.
 */
#include "tree/bkf_tree.h"

#include <atomic>
#include <string>

#include "tree/element_text.h"
#include "tree/tree_index.h"

namespace salvor {
namespace {
std::atomic<int32_t> g_syntheticFolderId{-1000};

// Keeps the low 24 bits under a top byte of 0xFD: 0x12345678 becomes 0xFD345678.
uint32_t IntoVolumeRange(uint32_t low) { return (low & 0x00FFFFFFu) | 0xFD000000u; }
uint64_t WithHigh(uint32_t high, uint32_t low) { return (uint64_t(high) << 32) | low; }
}  // namespace

// Hands out the value before the subtraction: -1000 first, then -1001.
int32_t xBkfTree::NextSyntheticFolderId() { return g_syntheticFolderId.fetch_sub(1); }
int32_t xBkfTree::PeekSyntheticFolderId() { return g_syntheticFolderId.load(); }

void xBkfTree::RemapIds(UGElement* element) {
  const uint32_t volume = IntoVolumeRange(static_cast<uint32_t>(element->volumeId));
  // The volume fills the high half: volume 1 and id 5 give 0xFD000001FD000005.
  element->id = WithHigh(volume, IntoVolumeRange(static_cast<uint32_t>(element->id)));
  element->parentId = WithHigh(volume, IntoVolumeRange(static_cast<uint32_t>(element->parentId)));
  element->volumeId = WithHigh(volume, volume);
}

std::u16string_view xBkfTree::PathOf(const UGElement* element) const {
  return TrimBoth(ElementName(*element), separator().view());
}

// The last component is never looked up, as only text before a separator counts: "a\b\c" searches
// a, then b. A missing component ends the walk at the folder reached so far.
xTree* xBkfTree::DeepestFolder(xTree* volume, std::u16string_view path) const {
  // Whole components only: a folder "dir" is no prefix of "dirt\x".
  xTree* folder = volume;
  const char16_t sep = separatorChar();
  for (size_t end = path.find(sep); end != std::u16string_view::npos; end = path.find(sep)) {
    const std::u16string_view component = path.substr(0, end);
    path.remove_prefix(end + 1);
    if (component.empty()) continue;
    xTree* child = index().FolderOrVolumeNamed(folder, component);
    if (child == nullptr) break;
    folder = child;
  }
  return folder;
}

void xBkfTree::ExpandPath(UGElement* element) {
  // The archive's volume must exist before the first path is expanded into it;
  // otherwise that path's folders would hang at the root object, outside any volume.
  if (!rootReady()) EnsureRoot();
  std::u16string_view path = PathOf(element);
  const char16_t sep = separatorChar();
  if (path.find(sep) == std::u16string_view::npos) return;
  xTree* volume = FindVolume(element);
  if (volume == nullptr) return;
  xTree* folder = volume;
  for (size_t end = path.find(sep); end != std::u16string_view::npos; end = path.find(sep)) {
    const std::u16string_view component = path.substr(0, end);
    path.remove_prefix(end + 1);
    if (component.empty()) continue;
    xTree* child = index().FolderOrVolumeNamed(folder, component);
    if (child == nullptr) {
      // The component is a view into the path without a terminating zero, so the record needs its
      // own string.
      const std::u16string name(component);
      UGElement synthetic{};
      synthetic.name = name.c_str();
      synthetic.type = UGFolder;
      // Sign extension turns -1000 into 0xFFFFFFFFFFFFFC18, whose top byte keeps it apart from
      // remapped ids, which start with 0xFD.
      synthetic.id = static_cast<uint64_t>(int64_t{NextSyntheticFolderId()});
      synthetic.parentId = static_cast<uint64_t>(folder->id());
      synthetic.volumeId = element->volumeId;
      child = AttachChild(folder, &synthetic);
      if (child == nullptr) break;  // a name no directory can have: the path ends here
    }
    folder = child;
  }
  // AddFile looks the parent up by this id.
  if (folder != volume) element->parentId = static_cast<uint64_t>(folder->id());
}

void xBkfTree::AddFile(UGElement* element) {
  if (ElementName(*element) == separator().view()) return;
  xTree* volume = FindVolume(element);
  if (volume == nullptr) return;
  xTree* parent = FindFolderById(static_cast<int64_t>(element->parentId), volume);
  AttachChild(parent != nullptr ? parent : volume, element);
}

void xBkfTree::AddFolder(UGElement* element) {
  if (ElementName(*element) == separator().view()) return;
  xTree* volume = FindVolume(element);
  if (volume == nullptr) return;
  AttachChild(DeepestFolder(volume, PathOf(element)), element);
}

}  // namespace salvor
