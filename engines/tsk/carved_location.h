// Where a carved file's bytes are, carried like a walked file's location in the element's
// engine data (with a tag of its own, so a save tells the two apart):
//   value A: the image offset; value B: the volume number; value C: 0;
//   data:    32 bytes: the tag, 4 zero bytes, the image offset, the length and the
//            modification time from the content (seconds since 1970, 0 when none).
#pragma once
#include <array>
#include <cstdint>
#include <optional>

#include "contract/ug_element.h"

namespace salvor::tsk {

struct CarvedLocation {
  uint64_t imageOffset = 0;
  uint64_t length = 0;
  int64_t modified = 0;
  uint32_t volumeNumber = 0;
};

using CarvedDataBytes = std::array<uint8_t, 32>;

void EncodeCarvedLocation(const CarvedLocation& where, UGElement& e, CarvedDataBytes& storage);
std::optional<CarvedLocation> DecodeCarvedLocation(const UGElement& e);

}  // namespace salvor::tsk
