/*
 * Carves the unallocated space of a file system, or space outside the file systems, and reports
 * the files found as tree elements. In both cases a SignatureScan passes each hit to a
 * TskCarvedTree, which writes the file's location into the element before handing it on. Ids, the
 * count of reported elements and the progress live in the shared ScanContext, so they carry on
 * from one volume to the next.
 */
#include "carved_files.h"

#include "carve/carved_tree.h"
#include "engine_data.h"
#include "fs_clusters.h"
#include "element_text.h"
#include "platform/utf8.h"
#include "tsk_scan_source.h"
#include "unallocated_space.h"

namespace salvor::tsk {
namespace {

using carve::CarvedFile;
using carve::SignatureScan;

// The Sleuth Kit engine's location of a carved file: the image offset, its length and date.
class TskCarvedTree final : public carve::CarvedTree {
 public:
  TskCarvedTree(ScanContext& c, uint64_t volumeId, uint32_t volumeNumber)
      : CarvedTree({c.elementAdded, &c.nextId, &c.reported, c.progress}, volumeId), volumeNumber_(volumeNumber) {}

 private:
  void Locate(UGElement& e, uint64_t imageOffset, const CarvedFile& file) override {
    CarvedDataBytes data;
    EncodeCarvedLocation({imageOffset, file.length, file.modified, volumeNumber_, file.firstPiece, file.gap}, e, data);
    // The element points into the local data array, so it has to be handed on before this method
    // returns.
    Hand(e);
  }
  uint32_t volumeNumber_;
};

}  // namespace

bool CarveFileSystem(ScanContext& c, const FoundVolume& volume, uint64_t volumeId, double percentFrom,
                     double percentSpan) {
  TskCarvedTree tree(c, volumeId, static_cast<uint32_t>(volume.number));
  TskScanSource source(c.image);
  SignatureScan scan(source, c.cancel, [&](uint64_t offset, const CarvedFile& file) { tree.Report(offset, file); });
  scan.UseClusters(ClustersOf(volume.fs));
  // The scan counts from zero, so its bytes are added to what earlier volumes had already reached.
  const uint64_t scannedBefore = c.progress->bytesScanned();
  double walked = 0;
  const auto afterRun = [&] {
    c.progress->BytesScanned(scannedBefore + scan.scanned());
    // The share is a fraction of the walk: from 40 with a span of 20, a share of 0.5 shows 50
    // percent.
    c.progress->Percent(percentFrom + percentSpan * walked);
  };
  const bool done = ForEachUnallocatedRun(volume.fs, c.deletedFiles, c.cancel, [&](const ByteRange& run, double share) {
    // Set before the scan, because afterRun reads it while this run is being scanned.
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
  // The space is a volume of its own, so its volume id is its own id. It is reported before the
  // scan, since the carved files refer to this id.
  e.volumeId = e.id;
  CopyToField(e.attributes, kUGAttributesChars, AttributeText({}));
  const uint64_t volumeId = e.id;
  c.elementAdded(&e);
  ++c.reported;

  uint64_t total = 0;
  for (const ByteRange& r : space.ranges) total += r.end - r.begin;
  TskCarvedTree tree(c, volumeId, volumeNumber);
  TskScanSource source(c.image);
  SignatureScan scan(source, c.cancel, [&](uint64_t offset, const CarvedFile& file) { tree.Report(offset, file); });
  const uint64_t scannedBefore = c.progress->bytesScanned();
  const auto afterRun = [&] {
    c.progress->BytesScanned(scannedBefore + scan.scanned());
    // Without ranges, or with empty ones, the total is 0 and the division is left out.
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
