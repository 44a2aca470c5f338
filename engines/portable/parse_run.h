// One parse of a source, from opening it to the last element.
#pragma once
#include <cstdint>

#include "contract/engine_exports.h"

namespace salvor::portable {

struct ParseSettings {
  bool searchOrphans = false;
  bool carve = false;
};

// The number of elements reported; below 1 when nothing usable was found;
// kParseNoAccess (-4) when the source cannot be opened for lack of access rights.
int32_t RunParse(const char16_t* sourcePath, const ParseSettings& settings, ElementAddedFn elementAdded,
                 const uint8_t* cancel, ProgressChangedFn progressChanged, StatusTextFn statusText,
                 ProgressRowsFn progressRows);

}  // namespace salvor::portable
