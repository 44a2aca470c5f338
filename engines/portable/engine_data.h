// Where a reported file lives, carried in the element's engine values and data: the
// plug-in hands them back unchanged to a save, which is all a save learns of the file.
//   value A: FileRef::meta (first cluster, MFT record); value B: volume number (1-based);
//   value C: the low 32 bits of FileRef::extra;
//   data:    56 bytes: the tag "PKQ1", the file-system kind, the file system's byte
//            offset, the length of its partition (or image), FileRef::extra and flags,
//            and for a carved file in two pieces the length of the first and the gap
//            after it (0, 0 otherwise).
#pragma once
#include <array>
#include <cstdint>
#include <optional>

#include "contract/ug_element.h"
#include "file_system.h"

namespace salvor::portable {

struct FileLocation {
  FsKind kind = FsKind::Fat32;
  uint64_t fsOffset = 0, volumeLength = 0;
  uint32_t volumeNumber = 0;
  FileRef ref;
  uint64_t firstPiece = 0, gap = 0;
};

using EngineDataBytes = std::array<uint8_t, 56>;

void EncodeLocation(const FileLocation& where, UGElement& e, EngineDataBytes& storage);
// Null when the record carries no location of this engine (checked like anything else
// that crosses a boundary).
std::optional<FileLocation> DecodeLocation(const UGElement& e);

}  // namespace salvor::portable
