/*
 * Scans the free space of one volume for files by their content. CarveVolume sorts and joins the
 * deleted files' ranges, walks the file system's free runs, takes those ranges out of each run and
 * hands what is left to a single SignatureScan, whose finds go to a PortableCarvedTree. Free runs
 * arrive in bytes of the volume, while the scan, the deleted ranges and the cluster layout work in
 * bytes of the image, so volume.offset is added on the way.
 */
#include "carve_volume.h"

#include <algorithm>

#include "carve/carved_tree.h"
#include "carve/signature_scan.h"
#include "engine_data.h"

namespace salvor::portable {
namespace {

class ImageScanSource final : public carve::ScanSource {
 public:
  explicit ImageScanSource(ImageReader& image) : image_(image) {}
  uint64_t size() const override { return image_.size(); }
  bool Read(uint64_t offset, void* out, size_t length) override { return image_.Read(offset, out, length) == length; }

 private:
  ImageReader& image_;
};

// A carved file's location: its image offset and length, in the volume it was found in.
class PortableCarvedTree final : public carve::CarvedTree {
 public:
  PortableCarvedTree(WalkContext& c, const Volume& v, uint64_t volumeId)
      : CarvedTree({c.elementAdded, &c.nextId, &c.reported, c.progress}, volumeId), v_(v) {}

 private:
  void Locate(UGElement& e, uint64_t imageOffset, const carve::CarvedFile& file) override {
    FileLocation where;
    where.kind = v_.fs->kind();
    where.fsOffset = v_.offset;
    where.volumeLength = v_.length;
    where.volumeNumber = static_cast<uint32_t>(v_.number);
    where.ref = FileRef{imageOffset, file.length, FileRef::kCarved};
    where.firstPiece = file.firstPiece;
    where.gap = file.gap;
    // The record only points at these bytes, so Hand has to run before this local buffer goes out
    // of scope.
    EngineDataBytes data;
    EncodeLocation(where, e, data);
    Hand(e);
  }
  const Volume& v_;
};

// A volume's clusters, in bytes of the image.
carve::ClusterLayout InImage(carve::ClusterLayout clusters, uint64_t volumeOffset) {
  if (!clusters.known()) return {};
  clusters.origin += volumeOffset;
  clusters.end += volumeOffset;
  // The old callback moves into the new one, which turns image offsets back into volume offsets.
  // The first test keeps an offset before the volume from wrapping round in the unsigned
  // subtraction.
  clusters.isFree = [isFree = std::move(clusters.isFree), volumeOffset](uint64_t imageOffset) {
    return imageOffset >= volumeOffset && isFree(imageOffset - volumeOffset);
  };
  return clusters;
}

bool ByBegin(const carve::ByteRange& a, const carve::ByteRange& b) { return a.begin < b.begin; }

}  // namespace

bool CarveVolume(WalkContext& c, ImageReader& image, const Volume& volume, uint64_t volumeId,
                 std::vector<carve::ByteRange> deleted, double percentFrom, double percentSpan) {
  c.progress->Status(u"Carving " + volume.name);
  // Sorted and joined where they overlap, so the ranges that reach into a run are found
  // from the one before it on.
  std::sort(deleted.begin(), deleted.end(), ByBegin);
  std::vector<carve::ByteRange> joined;
  for (const carve::ByteRange& r : deleted) {
    // Ranges that merely touch are joined too: {0, 50} and {50, 80} become {0, 80}. The max keeps
    // the longer end when the later range lies inside the earlier.
    if (!joined.empty() && r.begin <= joined.back().end) {
      joined.back().end = std::max(joined.back().end, r.end);
    } else {
      joined.push_back(r);
    }
  }
  ImageScanSource source(image);
  PortableCarvedTree tree(c, volume, volumeId);
  carve::SignatureScan scan(source, c.cancel,
                            [&](uint64_t offset, const carve::CarvedFile& file) { tree.Report(offset, file); });
  scan.UseClusters(InImage(volume.fs->Clusters(), volume.offset));
  const uint64_t scannedBefore = c.progress->bytesScanned();
  const double volumeBytes = static_cast<double>(std::max<uint64_t>(volume.fs->bytes(), 1));
  uint64_t at = 0;  // how far through the volume the free runs have come
  const auto afterRun = [&] {
    c.progress->BytesScanned(scannedBefore + scan.scanned());
    c.progress->Percent(percentFrom + percentSpan * std::min(1.0, static_cast<double>(at) / volumeBytes));
  };
  // The file system's own size may exceed the volume's length; the smaller of the two limits the
  // scan.
  const uint64_t end = volume.offset + std::min(volume.length, volume.fs->bytes());
  const bool done = volume.fs->ForEachFreeRun([&](uint64_t begin, uint64_t stop) {
    at = stop;
    const carve::ByteRange run{volume.offset + begin, std::min(volume.offset + stop, end)};
    if (run.begin >= run.end) return true;
    // Only the deleted files' ranges that reach into this run are taken out of it.
    auto first = std::lower_bound(joined.begin(), joined.end(), carve::ByteRange{run.begin, run.begin}, ByBegin);
    // The range before the one found may begin ahead of the run and still reach into it. With {80,
    // 120} deleted and a run of {100, 200}, this step finds it and {120, 200} is left to scan.
    if (first != joined.begin()) --first;
    std::vector<carve::ByteRange> taken;
    for (auto it = first; it != joined.end() && it->begin < run.end; ++it) {
      if (it->end > run.begin) taken.push_back(*it);
    }
    for (const carve::ByteRange& left : carve::Subtract({run}, std::move(taken))) {
      if (!scan.Scan(left, afterRun)) return false;
    }
    return true;
  });
  if (done) {
    c.progress->BytesScanned(scannedBefore + scan.scanned());
    c.progress->Percent(percentFrom + percentSpan);
  }
  return done;
}

}  // namespace salvor::portable
