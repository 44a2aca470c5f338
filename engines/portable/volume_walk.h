// The walk of one volume: its element, then every folder and file of it, depth first,
// each folder's entries before its sub-folders, the allocated ones before the deleted.
#pragma once
#include <cstdint>

#include "contract/engine_exports.h"
#include "shared/parse_progress.h"
#include "source.h"

namespace salvor::portable {

struct WalkContext {
  ElementAddedFn elementAdded = nullptr;
  const uint8_t* cancel = nullptr;
  bool searchOrphans = false;
  // Carving after each volume's walk, in the source's image.
  bool carve = false;
  ImageReader* image = nullptr;
  engine::ParseProgress* progress = nullptr;
  uint64_t nextId = 1;
  int32_t reported = 0;
};

// False when cancelled.
bool WalkVolume(WalkContext& context, const Volume& volume, double percentFrom, double percentSpan);

}  // namespace salvor::portable
