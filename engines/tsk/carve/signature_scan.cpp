/*
 * Walks the ranges in runs of up to 256 KiB, tests the start of each 512-byte sector for a
 * signature and lets the matching carver measure the file. A file found is reported, and the walk
 * resumes at the sector boundary after its end, even if that lies beyond the current run.
 */
#include "signature_scan.h"

#include <algorithm>

#include "contract/engine_exports.h"
#include "image_carve_input.h"

namespace salvor::tsk {
namespace {

// A run stays within the core's cache between the kernel's copy and the signature
// checks; larger runs measured no faster.
constexpr size_t kRun = size_t{256} << 10;

// Rounds up to a sector boundary: 513 becomes 1024, while 512 stays.
uint64_t AlignUp(uint64_t v) { return (v + kCarveSector - 1) / kCarveSector * kCarveSector; }

}  // namespace

bool ScanForSignatures(TSK_IMG_INFO* image, const std::vector<ByteRange>& ranges, const uint8_t* cancel,
                       const SignatureScanCallbacks& callbacks) {
  std::vector<uint8_t> run(kRun);
  uint64_t scannedBefore = 0;
  const uint64_t imageSize = image->size > 0 ? static_cast<uint64_t>(image->size) : 0;
  for (const ByteRange& r : ranges) {
    const uint64_t end = std::min(r.end, imageSize);
    uint64_t pos = AlignUp(r.begin);
    while (pos + kSignatureBytes <= end) {
      if (KqCancelRequested(cancel)) return false;
      const size_t want = static_cast<size_t>(std::min<uint64_t>(end - pos, kRun));
      if (tsk_img_read(image, static_cast<TSK_OFF_T>(pos), reinterpret_cast<char*>(run.data()), want) !=
          static_cast<ssize_t>(want)) {
        // An unreadable run (a cut image) is passed over.
        tsk_error_reset();
        pos += want;
        continue;
      }
      uint64_t next = pos + want;
      for (size_t at = 0; at + kSignatureBytes <= want; at += kCarveSector) {
        const Carver carver = CarverForSignature(run.data() + at);
        if (carver == nullptr) continue;
        const uint64_t start = pos + at;
        // The carver's input reaches to the end of the range, not of the run, so a file may be
        // longer than the buffer.
        ImageCarveInput input(image, start, end - start, cancel);
        const std::optional<CarvedFile> file = carver(input);
        // Checked before the result is used, so a file measured while a cancel came in is not
        // reported.
        if (KqCancelRequested(cancel)) return false;
        if (!file || file->length == 0) continue;
        if (callbacks.found) callbacks.found(start, *file);
        const uint64_t after = AlignUp(start + file->length);
        if (after >= pos + want) {
          next = after;
          break;
        }
        // The loop adds a sector again. With pos 0, a file at 1024 of 700 bytes ends at 1724,
        // after is 2048, and at becomes 1536 and then 2048.
        at = static_cast<size_t>(after - pos) - kCarveSector;
      }
      pos = next;
      // Rounding up can carry pos past the end of the range, so it is capped there.
      if (callbacks.scanned) callbacks.scanned(scannedBefore + std::min(pos, end) - std::min(AlignUp(r.begin), end));
    }
    scannedBefore += end > r.begin ? end - r.begin : 0;
  }
  if (callbacks.scanned) callbacks.scanned(scannedBefore);
  return true;
}

}  // namespace salvor::tsk
