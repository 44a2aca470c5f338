#include "two_piece_search.h"

#include <algorithm>

#include "contract/engine_exports.h"
#include "two_piece_input.h"

namespace salvor::carve {
namespace {

// Whether every cluster of [from, from + bytes) of the image is free.
bool AllFree(const ClusterLayout& clusters, uint64_t from, uint64_t bytes) {
  for (uint64_t at = from; at < from + bytes; at += clusters.bytes) {
    if (!clusters.isFree(at)) return false;
  }
  return true;
}

}  // namespace

std::optional<CarvedFile> SearchSecondPiece(const CarveInput& failed, const SplitAttempt& attempt) {
  const PieceSpace* space = failed.pieceSpace();
  if (space == nullptr || space->clusters == nullptr || !space->clusters->known() || failed.validated() == 0) {
    return std::nullopt;
  }
  const ClusterLayout& clusters = *space->clusters;
  const uint64_t cs = clusters.bytes;
  // A file starts on a cluster of its file system; one that does not is of another layout.
  if (space->start < clusters.origin || (space->start - clusters.origin) % cs != 0 || space->start >= clusters.end) {
    return std::nullopt;
  }
  // The first wrong byte lies before the last one read, or at the limit when the reads
  // stopped there (the range ends where another file's clusters begin).
  const uint64_t fault = failed.stoppedAtLimit() ? failed.limit() : failed.reached();
  if (fault == 0) return std::nullopt;
  const uint64_t lastSplit = failed.stoppedAtLimit() ? fault / cs * cs : (fault - 1) / cs * cs;
  const uint64_t firstSplit = std::max<uint64_t>((failed.validated() + cs - 1) / cs * cs, cs);
  uint64_t budget = kSearchBudget;
  uint64_t splits = 0;
  for (uint64_t split = lastSplit; split >= firstSplit && split <= failed.limit() && splits < kMaxSplits;
       split -= cs, ++splits) {
    for (uint64_t gap = 1; gap <= kMaxGapClusters; ++gap) {
      const uint64_t second = space->start + split + gap * cs;
      if (second >= clusters.end) break;
      if (!clusters.isFree(second)) continue;
      TwoPieceInput in(*space->image, space->start, split, gap * cs, split + (clusters.end - second), space->cancel);
      std::optional<CarvedFile> file = attempt(in, split);
      budget -= std::min(budget, in.bytesRead());
      if (KqCancelRequested(space->cancel)) return std::nullopt;
      if (file && file->length > split && AllFree(clusters, second, file->length - split)) {
        file->firstPiece = split;
        file->gap = gap * cs;
        return file;
      }
      if (budget == 0) return std::nullopt;
    }
  }
  return std::nullopt;
}

}  // namespace salvor::carve
