// How a volume that the image's end cuts is told: the words both engines give the cut sink.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace salvor::engine {

// How much of a volume of `length` bytes at `offset` lies past the end of an image of
// `imageSize` bytes, in words; nullopt when none does (or the length is unknown).
std::optional<std::u16string> CutShort(uint64_t imageSize, uint64_t offset, uint64_t length);

}  // namespace salvor::engine
