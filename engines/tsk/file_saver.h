// Writes one reported file's default data into a recovery folder.
#pragma once
#include <cstdint>

#include "contract/engine_exports.h"

namespace salvor::tsk {

// > 0 saved; kSaveCannotWrite (-5) when the output cannot be written (no space, quota,
// read-only, no rights); 0 when the content cannot be read, the name cannot be created
// or the object is no regular file (the recovery goes on).
int32_t SaveFile(const char16_t* sourcePath, const UGElement* element, const char16_t* outputDirectory,
                 const uint8_t* cancel);

}  // namespace salvor::tsk
