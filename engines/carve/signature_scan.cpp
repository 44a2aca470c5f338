#include "signature_scan.h"

#include <algorithm>

#include "contract/engine_exports.h"
#include "image_carve_input.h"
#include "two_piece_search.h"

namespace salvor::carve {
namespace {

// A run stays within the core's cache between the kernel's copy and the signature
// checks; larger runs measured no faster.
constexpr size_t kRun = size_t{256} << 10;

uint64_t AlignUp(uint64_t v) { return (v + kCarveSector - 1) / kCarveSector * kCarveSector; }

}  // namespace

SignatureScan::SignatureScan(ScanSource& image, const uint8_t* cancel, Found found)
    : image_(image), cancel_(cancel), found_(std::move(found)), run_(kRun) {}

bool SignatureScan::Scan(const ByteRange& range, const std::function<void()>& afterRun) {
  const uint64_t imageSize = image_.size();
  const uint64_t end = std::min(range.end, imageSize);
  const uint64_t begin = std::min(AlignUp(range.begin), end);
  const uint64_t scannedBefore = scanned_;
  uint64_t pos = begin;
  while (pos + kSignatureBytes <= end) {
    if (KqCancelRequested(cancel_)) return false;
    const size_t want = static_cast<size_t>(std::min<uint64_t>(end - pos, kRun));
    uint64_t next = pos + want;
    if (!image_.Read(pos, run_.data(), want)) {
      // An unreadable run (a cut image) is passed over.
    } else {
      for (size_t at = 0; (at = NextSignatureCandidate(run_.data(), at, want, kCarveSector)) < want;
           at += kCarveSector) {
        const Carver carver = CarverForSignature(run_.data() + at);
        if (carver == nullptr) continue;
        const uint64_t start = pos + at;
        ImageCarveInput input(image_, start, end - start, cancel_);
        input.UseMemo(&memo_, start);
        const PieceSpace space{&image_, start, &clusters_, cancel_};
        input.UsePieceSpace(&space);
        const std::optional<CarvedFile> file = carver(input);
        if (KqCancelRequested(cancel_)) return false;
        if (!file || file->length == 0) continue;
        found_(start, *file);
        // A file in two pieces: what lies between them is scanned as any other bytes.
        const uint64_t after = AlignUp(start + (file->firstPiece != 0 ? file->firstPiece : file->length));
        if (after >= pos + want) {
          next = after;
          break;
        }
        at = static_cast<size_t>(after - pos) - kCarveSector;
      }
    }
    pos = next;
    scanned_ = scannedBefore + (std::min(pos, end) - begin);
    if (afterRun) afterRun();
  }
  scanned_ = scannedBefore + (end - begin);
  return true;
}

}  // namespace salvor::carve
