// FAT keeps two copies of its table. libtsk reads only the first: a zeroed first copy
// makes every file look deleted. Where the copies disagree anywhere, the one whose chains
// fit the sizes in the folder tree's entries is read.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shared/image_bytes.h"

namespace salvor::engine {

struct FatJudgement {
  // Set when the second copy is to be read: laid over the first at `at`.
  uint64_t at = 0;
  std::string second;
  // What is told: the repair, or why the second copy was not taken.
  std::u16string told;
  // Which clusters' entries differ between the copies (index: cluster number), and where
  // cluster 2 starts in the image: a file whose chain passes one of them was read through
  // a copy nothing confirms.
  std::vector<bool> differing;
  uint64_t dataStart = 0, clusterBytes = 0;
};

// Nothing when the file system at `offset` is no FAT with two copies, or the copies agree.
std::optional<FatJudgement> JudgeFatCopies(const ImageBytes& image, uint64_t offset);

}  // namespace salvor::engine
