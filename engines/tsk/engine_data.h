// Where a reported file lives, carried in the element's engine values and data: the
// plug-in hands them back unchanged to a save, which is all a save learns about the file.
// A file of a file system:
//   value A: meta address; value B: volume number (1-based);
//   value C: attribute type << 16 | attribute id, 0 for the default data;
//   data:    24 bytes: the tag "TSK1", the file-system type, the file system's byte
//            offset and the length of its partition (or image).
// A carved file (its own tag, so a save tells the two apart):
//   value A: the image offset; value B: the volume number; value C: 0;
//   data:    48 bytes: the tag "TSKC", 4 zero bytes, the image offset, the length, the
//            modification time from the content (seconds since 1970, 0 when none), and
//            for a file in two pieces the length of the first and the gap after it (0, 0
//            for one piece).
#pragma once
#include <array>
#include <cstdint>
#include <optional>

#include "contract/ug_element.h"

namespace salvor::tsk {

struct FileLocation {
  uint64_t fsOffset = 0;
  uint64_t volumeLength = 0;
  uint32_t fsType = 0;
  uint32_t volumeNumber = 0;
  uint64_t metaAddress = 0;
  uint32_t attributeType = 0;  // 0: the file's default data
  uint16_t attributeId = 0;
};

using EngineDataBytes = std::array<uint8_t, 24>;

// Fills values A, B, C and points the engine data at `storage`.
void EncodeLocation(const FileLocation& where, UGElement& e, EngineDataBytes& storage);

// Null when the record does not carry a location of this engine (the data comes back
// from the plug-in's tree, but is checked like anything else that crosses a boundary).
std::optional<FileLocation> DecodeLocation(const UGElement& e);

struct CarvedLocation {
  uint64_t imageOffset = 0;
  uint64_t length = 0;
  int64_t modified = 0;
  uint32_t volumeNumber = 0;
  uint64_t firstPiece = 0, gap = 0;
};

using CarvedDataBytes = std::array<uint8_t, 48>;

void EncodeCarvedLocation(const CarvedLocation& where, UGElement& e, CarvedDataBytes& storage);
std::optional<CarvedLocation> DecodeCarvedLocation(const UGElement& e);

}  // namespace salvor::tsk
