// Carving one volume's space into the tree: a "Carved files" folder in the volume with a
// folder per type, each file named f<sector>.<ext> after the image sector where it starts,
// with the attribute text "CARVED". The folders are reported with their first file, so a
// volume where nothing is carved looks as it did.
#pragma once
#include <cstdint>

#include "outside_space.h"
#include "volume_scan.h"

namespace salvor::tsk {

// Scans the file system's unallocated blocks (less the walk's deleted files, in
// `c.deletedFiles`) and reports what it carves in the volume `volumeId`; the percent
// moves from `percentFrom` by `percentSpan`. False when the cancel byte stopped it.
bool CarveFileSystem(ScanContext& c, const FoundVolume& volume, uint64_t volumeId, double percentFrom,
                     double percentSpan);

// Reports a volume of its own for the space, then carves it.
bool CarveOutsideSpace(ScanContext& c, const OutsideSpace& space, uint32_t volumeNumber, double percentFrom,
                       double percentSpan);

}  // namespace salvor::tsk
