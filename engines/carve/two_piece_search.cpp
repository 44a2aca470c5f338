#include "two_piece_search.h"

#include <algorithm>
#include <array>
#include <vector>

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

struct Split {
  uint64_t at;
  int64_t change;
};

using ByteCounts = std::array<int64_t, 256>;

// The counts of each byte value in [from, from + n) of the input; nothing when unread.
std::optional<ByteCounts> CountsOf(CarveInput& in, uint64_t from, size_t n) {
  std::vector<uint8_t> bytes(n);
  if (!in.Read(from, bytes.data(), n)) return std::nullopt;
  ByteCounts counts{};
  for (uint8_t b : bytes) ++counts[b];
  return counts;
}

int64_t Distance(const ByteCounts& a, const ByteCounts& b) {
  int64_t d = 0;
  for (size_t i = 0; i < a.size(); ++i) d += a[i] > b[i] ? a[i] - b[i] : b[i] - a[i];
  return d;
}

// How much more the cluster after `split` differs from the file's own bytes (`own`) than
// the cluster before it does: the most where the file's bytes give way to others, and
// where the input ends at the split.
int64_t Change(CarveInput& in, const ByteCounts& own, uint64_t split, uint64_t cs) {
  if (split >= in.limit()) return INT64_MAX;
  const size_t n = static_cast<size_t>(std::min<uint64_t>({cs, split, in.limit() - split}));
  const std::optional<ByteCounts> before = CountsOf(in, split - n, n), after = CountsOf(in, split, n);
  if (!before || !after) return 0;
  return Distance(own, *after) - Distance(own, *before);
}

}  // namespace

std::optional<CarvedFile> SearchSecondPiece(CarveInput& failed, const SplitAttempt& attempt) {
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
  if (lastSplit < firstSplit) return std::nullopt;
  // The split is tried nearest the fault first. But a gap of zeros or text can pass a
  // format's check for a while, and a split inside it or at its end may pass by chance
  // where the true one would: a split where the file's own kind of bytes plainly gives
  // way (the cluster after it differs from them in more than half its bytes more than
  // the one before does) goes before all others, and the limit, where another file's
  // clusters begin, first of all.
  const size_t ownBytes = static_cast<size_t>(std::min<uint64_t>(cs, firstSplit));
  const ByteCounts own = CountsOf(failed, firstSplit - ownBytes, ownBytes).value_or(ByteCounts{});
  std::vector<Split> splits;
  // Weighed in order of the image, so that the input's window moves forward only.
  const uint64_t lowest = lastSplit - firstSplit >= kScoredSplits * cs ? lastSplit - (kScoredSplits - 1) * cs : firstSplit;
  for (uint64_t split = lowest; split <= lastSplit && split <= failed.limit(); split += cs) {
    splits.push_back({split, Change(failed, own, split, cs)});
  }
  const int64_t plain = static_cast<int64_t>(ownBytes);
  std::sort(splits.begin(), splits.end(), [plain](const Split& a, const Split& b) {
    const bool aPlain = a.change > plain, bPlain = b.change > plain;
    if (aPlain != bPlain) return aPlain;
    if (aPlain && a.change != b.change) return a.change > b.change;
    return a.at > b.at;
  });
  if (splits.size() > kMaxSplits) splits.resize(kMaxSplits);
  uint64_t budget = kSearchBudget;
  for (const Split& candidate : splits) {
    const uint64_t split = candidate.at;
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
