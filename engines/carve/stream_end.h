// Where a compressed stream ends: its own decoder is fed the bytes from the stream's
// start until it says the stream is whole, which also checks what the format checks
// (gzip's and xz's CRCs, bzip2's block CRCs).
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

#include "carve_input.h"

namespace salvor::carve {

enum class DecodeStep { kMore, kEnd, kBad };

// Decodes `size` bytes (0 when the input is all given), setting `used` to how many it
// took. kMore only after it took input or made output, so the loop moves on.
using Decode = std::function<DecodeStep(const uint8_t* data, size_t size, size_t& used)>;

// The offset right after the stream's last byte, or nothing when it does not end well
// before `bound`.
std::optional<uint64_t> StreamEnd(CarveInput& in, uint64_t from, uint64_t bound, const Decode& decode);

// What a decoder may make of one stream: a guard against a run that never ends.
inline constexpr uint64_t kMaxDecodedBytes = uint64_t{16} << 30;

}  // namespace salvor::carve
