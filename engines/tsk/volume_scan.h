// The walk over one volume's folders and files, reported element by element in the
// order the plug-in's tree needs: the volume first, a folder before its contents, in a
// folder the allocated entries before the deleted ones.
#pragma once
#include <cstdint>
#include <vector>

#include "contract/engine_exports.h"
#include "parse_progress.h"
#include "shared/unread_areas.h"
#include "source_session.h"

namespace salvor::tsk {

struct ScanContext {
  ElementAddedFn elementAdded = nullptr;
  const uint8_t* cancel = nullptr;
  bool searchOrphans = false;
  WalkedFiles* walked = nullptr;  // where files found are kept for the saves, if anywhere
  ParseProgress* progress = nullptr;
  // Carving: the image, and the deleted files the walk of the current volume reported
  // (their blocks are not carved again).
  bool carve = false;
  TSK_IMG_INFO* image = nullptr;
  std::vector<TSK_INUM_T> deletedFiles;
  const engine::UnreadAreas* unread = nullptr;  // what the image's map says was not read
  uint64_t nextId = 1;    // the engine's own id sequence, unique in the source
  int32_t reported = 0;   // elements handed to the plug-in
};

// Reports the volume and everything in it; the percent moves from `percentFrom` by
// `percentSpan`. False when the cancel byte stopped it.
bool ScanVolume(ScanContext& context, const FoundVolume& volume, double percentFrom, double percentSpan);

}  // namespace salvor::tsk
