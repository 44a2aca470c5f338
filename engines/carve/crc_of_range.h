// The CRC-32 (the IEEE polynomial's, as in PNG, 7z and xz) of bytes a carver checks, read in pieces so a long range costs no
// more memory than a short one.
#pragma once
#include <cstdint>
#include <optional>

#include "carve_input.h"

namespace salvor::carve {

// Of [from, from + bytes); nothing when any of it cannot be read.
std::optional<uint32_t> CrcOfRange(CarveInput& in, uint64_t from, uint64_t bytes);

}  // namespace salvor::carve
