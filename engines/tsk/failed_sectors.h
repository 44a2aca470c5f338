// Whether a saved file's bytes lie in image sectors that failed their checksum (read as
// zeros): then the file is not whole, whatever the read gave, and the sectors are named.
#pragma once
#include <tsk/libtsk.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ewf_image.h"
#include "shared/unread_areas.h"

namespace salvor::tsk {

using engine::PlacedBytes;

// The attribute a save writes (type 0: the file's default data), or null; libtsk's error
// is cleared either way.
const TSK_FS_ATTR* SavedAttribute(TSK_FS_FILE* file, uint32_t attributeType, uint16_t attributeId);

// Where the first `size` bytes of a non-resident attribute lie (holes and filler runs
// lie nowhere); nothing for resident data.
std::vector<PlacedBytes> PlacesOf(const TSK_FS_INFO* fs, const TSK_FS_ATTR* attribute, uint64_t size);

// "image sectors 192-255 fail their checksum: bytes 75264-108031 of it read as zeros",
// or nothing when no failed sector holds any of `places`. A compressed attribute's
// places are of its compressed data: only the sectors are named then.
std::optional<std::u16string> FailedSectorsReason(const std::vector<PlacedBytes>& places,
                                                  const std::vector<SectorRun>& failed, uint32_t sectorBytes,
                                                  bool bytesKnown);

// The same for a file's attribute (type 0: its default data), read from `image`.
std::optional<std::u16string> FailedSectorsOf(const EwfImage* image, const TSK_FS_INFO* fs, TSK_FS_FILE* file,
                                              uint32_t attributeType, uint16_t attributeId, uint64_t size);

}  // namespace salvor::tsk
