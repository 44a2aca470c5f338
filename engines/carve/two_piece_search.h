// Files in two pieces (another file written between their clusters): when a file's check
// fails part-way, the split is looked for where it failed, from the cluster of the fault
// back to the last bytes the carver proved, and the second piece among the free clusters
// after it, a gap of up to 256 clusters; the first arrangement whose check holds to the
// file's end is the file. Bounded in the work per file.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>

#include "carvers.h"
#include "cluster_layout.h"
#include "scan_source.h"

namespace salvor::carve {

// Where the scan found a candidate, for the search of its second piece.
struct PieceSpace {
  ScanSource* image = nullptr;
  uint64_t start = 0;  // the candidate's image offset
  const ClusterLayout* clusters = nullptr;
  const uint8_t* cancel = nullptr;
};

inline constexpr uint64_t kMaxGapClusters = 256;
// The clusters before the fault weighed as the split, those of them tried, and the bytes
// read for one file's search.
inline constexpr uint64_t kScoredSplits = 1024;
inline constexpr uint64_t kMaxSplits = 64;
inline constexpr uint64_t kSearchBudget = uint64_t{256} << 20;

// The carver's check resumed over an input whose first `split` bytes are the failed
// pass's own: the file, or nothing.
using SplitAttempt = std::function<std::optional<CarvedFile>(CarveInput& in, uint64_t split)>;

// The file in two pieces (firstPiece and gap set) whose first pass over `failed` ended
// without a file, or nothing.
std::optional<CarvedFile> SearchSecondPiece(CarveInput& failed, const SplitAttempt& attempt);

}  // namespace salvor::carve
