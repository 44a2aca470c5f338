// Writes one reported file's content into a recovery folder, through the platform layer.
#pragma once
#include <cstdint>

#include "contract/engine_exports.h"

namespace salvor::portable {

// 1 saved whole; kSavePartial (2) when its content stops short (what was read is kept);
// kSaveCannotWrite (-5) when the output cannot be written (no space, read-only, no
// rights); 0 when nothing could be saved and the recovery goes on (KqLastSave says why).
int32_t SaveFile(const char16_t* sourcePath, const UGElement* element, const char16_t* outputDirectory,
                 const uint8_t* cancel);

}  // namespace salvor::portable
