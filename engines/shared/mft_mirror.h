// NTFS keeps the first MFT records again in $MFTMirr: four as Windows formats it, as many
// as the mirror's own $DATA holds otherwise (a cluster's worth with large clusters). A
// record whose fixups fail is read from its mirror copy when that holds together and
// names its own number; records past the mirror have no copy.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shared/boot_copies.h"
#include "shared/image_bytes.h"

namespace salvor::engine {

// The mirror copies to lay over the damaged records of the MFT of the NTFS at `offset`
// (its place `length` bytes long); nothing when every mirrored record holds or none can
// be repaired. Copies refused add their reasons to `refused`.
std::optional<BootCopy> MftMirrorRepair(const ImageBytes& image, uint64_t offset, uint64_t length,
                                        std::vector<std::u16string>* refused);

// How many records the mirror of the NTFS at `offset` holds (0: none found), for telling
// a damaged record past it.
uint64_t MirroredRecords(const ImageBytes& image, uint64_t offset, uint64_t length);

}  // namespace salvor::engine
