// FAT16/32 keep two copies of their table. A reader of the first alone (libtsk's) makes
// every file look deleted when it is zeroed. Where the copies disagree, the one whose
// chains fit the sizes in the root folder's entries is read.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "shared/image_bytes.h"

namespace salvor::engine {

struct FatJudgement {
  // Set when the second copy is to be read: laid over the first at `at`.
  uint64_t at = 0;
  std::string second;
  // What is told: the repair, or why the second copy was not taken.
  std::u16string told;
};

// Nothing when the file system at `offset` is no FAT16/32 with two copies, or the copies
// agree where they are compared (the first 64 KiB of each).
std::optional<FatJudgement> JudgeFatCopies(const ImageBytes& image, uint64_t offset);

}  // namespace salvor::engine
