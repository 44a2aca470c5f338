#include "carved_files.h"

#include <map>

#include "engine_data.h"
#include "element_text.h"
#include "platform/utf8.h"
#include "tsk_scan_source.h"
#include "unallocated_space.h"

namespace salvor::tsk {
namespace {

using carve::CarvedFile;
using carve::kCarveSector;
using carve::SignatureScan;

class CarvedTree {
 public:
  CarvedTree(ScanContext& c, uint64_t volumeId, uint32_t volumeNumber)
      : c_(c), volumeId_(volumeId), volumeNumber_(volumeNumber) {}

  void Report(uint64_t imageOffset, const CarvedFile& file) {
    const std::u16string name =
        u"f" + Utf8ToUtf16(std::to_string(imageOffset / kCarveSector)) + u"." + Utf8ToUtf16(file.extension);
    UGElement e;
    InitUGElement(e);
    e.type = UGFile;
    e.name = name.c_str();
    e.id = c_.nextId++;
    e.parentId = TypeFolder(file.extension);
    e.volumeId = volumeId_;
    e.size = file.length;
    CopyToField(e.attributes, kUGAttributesChars, u"CARVED");
    CopyToField(e.created, kUGDateChars, FormatUtcTime(file.created));
    CopyToField(e.modified, kUGDateChars, FormatUtcTime(file.modified));
    CarvedDataBytes data;
    EncodeCarvedLocation({imageOffset, file.length, file.modified, volumeNumber_}, e, data);
    Add(e);
    c_.progress->FileCarved();
  }

 private:
  uint64_t Folder(const std::u16string& name, uint64_t parentId) {
    UGElement e;
    InitUGElement(e);
    e.type = UGFolder;
    e.name = name.c_str();
    e.id = c_.nextId++;
    e.parentId = parentId;
    e.volumeId = volumeId_;
    CopyToField(e.attributes, kUGAttributesChars, AttributeText({}));
    Add(e);
    c_.progress->FolderFound();
    return e.id;  // the tree may have merged it into an earlier folder
  }

  uint64_t TypeFolder(const std::string& extension) {
    if (carvedFolder_ == 0) carvedFolder_ = Folder(u"Carved files", 0);
    auto it = typeFolders_.find(extension);
    if (it == typeFolders_.end()) it = typeFolders_.emplace(extension, Folder(Utf8ToUtf16(extension), carvedFolder_)).first;
    return it->second;
  }

  void Add(UGElement& e) {
    c_.elementAdded(&e);
    ++c_.reported;
  }

  ScanContext& c_;
  uint64_t volumeId_;
  uint32_t volumeNumber_;
  uint64_t carvedFolder_ = 0;
  std::map<std::string, uint64_t> typeFolders_;
};

}  // namespace

bool CarveFileSystem(ScanContext& c, const FoundVolume& volume, uint64_t volumeId, double percentFrom,
                     double percentSpan) {
  CarvedTree tree(c, volumeId, static_cast<uint32_t>(volume.number));
  TskScanSource source(c.image);
  SignatureScan scan(source, c.cancel, [&](uint64_t offset, const CarvedFile& file) { tree.Report(offset, file); });
  const uint64_t scannedBefore = c.progress->bytesScanned();
  double walked = 0;
  const auto afterRun = [&] {
    c.progress->BytesScanned(scannedBefore + scan.scanned());
    c.progress->Percent(percentFrom + percentSpan * walked);
  };
  const bool done = ForEachUnallocatedRun(volume.fs, c.deletedFiles, c.cancel, [&](const ByteRange& run, double share) {
    walked = share;
    return scan.Scan(run, afterRun);
  });
  if (done) {
    c.progress->BytesScanned(scannedBefore + scan.scanned());
    c.progress->Percent(percentFrom + percentSpan);
  }
  return done;
}

bool CarveOutsideSpace(ScanContext& c, const OutsideSpace& space, uint32_t volumeNumber, double percentFrom,
                       double percentSpan) {
  c.progress->Status(u"Carving " + space.name);
  UGElement e;
  InitUGElement(e);
  e.type = UGVolume;
  e.name = space.name.c_str();
  e.id = c.nextId++;
  e.volumeId = e.id;
  CopyToField(e.attributes, kUGAttributesChars, AttributeText({}));
  const uint64_t volumeId = e.id;
  c.elementAdded(&e);
  ++c.reported;

  uint64_t total = 0;
  for (const ByteRange& r : space.ranges) total += r.end - r.begin;
  CarvedTree tree(c, volumeId, volumeNumber);
  TskScanSource source(c.image);
  SignatureScan scan(source, c.cancel, [&](uint64_t offset, const CarvedFile& file) { tree.Report(offset, file); });
  const uint64_t scannedBefore = c.progress->bytesScanned();
  const auto afterRun = [&] {
    c.progress->BytesScanned(scannedBefore + scan.scanned());
    if (total > 0) {
      c.progress->Percent(percentFrom + percentSpan * static_cast<double>(scan.scanned()) / static_cast<double>(total));
    }
  };
  for (const ByteRange& r : space.ranges) {
    if (!scan.Scan(r, afterRun)) return false;
  }
  afterRun();
  c.progress->Percent(percentFrom + percentSpan);
  return true;
}

}  // namespace salvor::tsk
