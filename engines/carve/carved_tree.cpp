/*
 * Turns carved files into tree elements. Report fills in the common fields and gets the parent
 * from TypeFolder, which creates missing folders through Folder and remembers their ids; the
 * engine's Locate then completes the element and passes it to Hand, which counts it.
 */
#include "carved_tree.h"

#include "platform/utf8.h"
#include "shared/element_text.h"
#include "signature_scan.h"

namespace salvor::carve {

void CarvedTree::Report(uint64_t imageOffset, const CarvedFile& file) {
  // A file at image offset 1048576 starts in sector 2048, so a JPEG there is named f2048.jpg.
  const std::u16string name =
      u"f" + Utf8ToUtf16(std::to_string(imageOffset / kCarveSector)) + u"." + Utf8ToUtf16(file.extension);
  UGElement e;
  InitUGElement(e);
  e.type = UGFile;
  // Points into the local string, so the element must be handed on before this method returns.
  e.name = name.c_str();
  e.id = (*c_.nextId)++;
  // May report new folders first, so the parent reaches the tree before the file, although the
  // file's id was taken earlier and is lower.
  e.parentId = TypeFolder(file.extension);
  e.volumeId = volumeId_;
  e.size = file.length;
  engine::CopyToField(e.attributes, kUGAttributesChars, u"CARVED");
  engine::CopyToField(e.created, kUGDateChars, engine::FormatUtcTime(file.created));
  engine::CopyToField(e.modified, kUGDateChars, engine::FormatUtcTime(file.modified));
  Locate(e, imageOffset, file);
  c_.progress->FileCarved();
}

void CarvedTree::Hand(UGElement& e) {
  c_.elementAdded(&e);
  ++*c_.reported;
}

uint64_t CarvedTree::Folder(const std::u16string& name, uint64_t parentId) {
  UGElement e;
  InitUGElement(e);
  e.type = UGFolder;
  e.name = name.c_str();
  e.id = (*c_.nextId)++;
  e.parentId = parentId;
  e.volumeId = volumeId_;
  engine::CopyToField(e.attributes, kUGAttributesChars, engine::AttributeText({}));
  Hand(e);
  c_.progress->FolderFound();
  return e.id;  // the tree may have merged it into an earlier folder
}

uint64_t CarvedTree::TypeFolder(const std::string& extension) {
  if (carvedFolder_ == 0) carvedFolder_ = Folder(u"Carved files", 0);
  auto it = typeFolders_.find(extension);
  if (it == typeFolders_.end()) it = typeFolders_.emplace(extension, Folder(Utf8ToUtf16(extension), carvedFolder_)).first;
  return it->second;
}

}  // namespace salvor::carve
