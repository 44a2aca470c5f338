// Ranges of bytes of a source: where carving looks, and what is taken out of it.
#pragma once
#include <cstdint>
#include <vector>

namespace salvor::carve {

struct ByteRange {
  uint64_t begin = 0, end = 0;  // in the image
};

// `from` without the parts that `taken` covers (both in order, `taken` may overlap).
std::vector<ByteRange> Subtract(const std::vector<ByteRange>& from, std::vector<ByteRange> taken);

}  // namespace salvor::carve
