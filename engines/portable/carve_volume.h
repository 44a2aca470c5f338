// Carving one volume: the space its file system says no file holds, less what the walk's
// deleted files take (the walk recovers those already), scanned for files by their
// content and reported in the volume's "Carved files" folder.
#pragma once
#include <cstdint>
#include <vector>

#include "carve/byte_ranges.h"
#include "source.h"
#include "volume_walk.h"

namespace salvor::portable {

// `deleted`: image ranges of the deleted files reported. False when cancelled.
bool CarveVolume(WalkContext& c, ImageReader& image, const Volume& volume, uint64_t volumeId,
                 std::vector<carve::ByteRange> deleted, double percentFrom, double percentSpan);

}  // namespace salvor::portable
