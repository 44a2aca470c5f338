// Element streams and a compact print of trees for the tree tests.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/wstring.h"
#include "contract/ug_element.h"
#include "tree/folder_name_probe.h"
#include "tree/tree.h"

namespace salvor::treetest {

struct Elem {
  uint32_t type = 0;
  int64_t id = 0;
  int64_t parentId = 0;
  int64_t volumeId = 0;
  std::u16string name;
  bool nullName = false;
  std::u16string attributes, created, modified;
  uint64_t size = 0;
  // What the tree wrote back into the record.
  int64_t idAfter = 0, parentIdAfter = 0;
};

inline Elem Vol(int64_t id, std::u16string name, uint64_t size = 0) {
  Elem e;
  e.type = UGVolume;
  e.id = e.volumeId = id;
  e.name = std::move(name);
  e.size = size;
  return e;
}
inline Elem Dir(int64_t id, int64_t parent, std::u16string name, int64_t volume = 0) {
  Elem e;
  e.type = UGFolder;
  e.id = id;
  e.parentId = parent;
  e.volumeId = volume;
  e.name = std::move(name);
  return e;
}
inline Elem File(int64_t id, int64_t parent, std::u16string name, int64_t volume = 0) {
  Elem e = Dir(id, parent, std::move(name), volume);
  e.type = UGFile;
  return e;
}

inline void CopyText(char16_t* field, size_t room, const std::u16string& text) {
  for (size_t i = 0; i < room; ++i) field[i] = i < text.size() ? text[i] : 0;
}

// Feeds one element the way the hierarchy does: remap, expand (not volumes), add.
inline void Feed(xTree& root, Elem& el) {
  UGElement e{};
  e.type = el.type;
  e.id = static_cast<uint64_t>(el.id);
  e.parentId = static_cast<uint64_t>(el.parentId);
  e.volumeId = static_cast<uint64_t>(el.volumeId);
  e.name = el.nullName ? nullptr : el.name.c_str();
  e.size = el.size;
  CopyText(e.attributes, kUGAttributesChars, el.attributes);
  CopyText(e.created, kUGDateChars, el.created);
  CopyText(e.modified, kUGDateChars, el.modified);
  root.RemapIds(&e);
  if (e.type != UGVolume) root.ExpandPath(&e);
  root.AddElement(&e);
  el.idAfter = static_cast<int64_t>(e.id);
  el.parentIdAfter = static_cast<int64_t>(e.parentId);
}
inline void FeedAll(xTree& root, std::vector<Elem>& elems) {
  for (Elem& el : elems) Feed(root, el);
}

// "[volume]", "folder/", "file"; children in braces; with ids: "name#id^parentId".
inline std::string Dump(const xTree& node, bool withIds = false) {
  std::string out;
  bool first = true;
  for (const xTree* c : node.children()) {
    if (!first) out += ' ';
    first = false;
    const std::string name = c->name().ToUtf8();
    out += c->kind() == kTreeVolume ? "[" + name + "]" : c->kind() == kTreeFolder ? name + "/" : name;
    if (withIds) out += "#" + std::to_string(c->id()) + "^" + std::to_string(c->parentId());
    if (!c->children().empty()) out += "{" + Dump(*c, withIds) + "}";
  }
  return out;
}

// A deterministic folder-name rule for tests that must not depend on the target:
// names containing '*' are refused, besides the lexical rules.
class StarRefusingProbe : public FolderNameProbe {
 public:
  bool IsValidFolderName(std::u16string_view name) override {
    return IsLexicallyValidFolderName(name) && name.find(u'*') == std::u16string_view::npos;
  }
};

}  // namespace salvor::treetest
